// Run start: input and output stream tables, stream mapping, stream
// preparation, codecs, metadata maps and headers.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/ffmpeg_exception.h"
#include "engine/picture_fit.h"
#include "engine/video_limits.h"
#include "engine/transcode_run.h"
#include "medialib/loader.h"
#include "medialib/logger.h"
#include "medialib/stream_descriptions.h"
#include "medialib/unicode_io.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// "#file.stream"
std::string StreamNumber(int file, int stream) {
  return "#" + std::to_string(file) + "." + std::to_string(stream);
}

// prefix + "file.stream (Type)"
std::string StreamText(const char* prefix, int file, int stream, int type) {
  return prefix + std::to_string(file) + "." + std::to_string(stream) + " (" + MediaTypeName(type) + ")";
}

}  // namespace

// The totals live in the task, not in the run, so they are zeroed here before any packet or frame
// is counted.
TRun::TRun(TCustomFFmpeg& task) : T(task), FFrame(av_frame_alloc()), FFiltered(av_frame_alloc()) {
  T.Fvideo_size = T.Faudio_size = T.Fextra_size = 0;
  T.Fnb_frames_dup = T.Fnb_frames_drop = 0;
  T.FShowDupOrDrop = false;
}

// Lays the streams of all inputs end to end in FIst and notes in FFiles where each input begins.
// With inputs of 2 and 3 streams the starts are 0 and 2, so stream 1 of input 1 is FIst[3]. Later
// lookups add a stream's number to that start, so the order here must stay file by file.
void TRun::BuildInputTables() {
  int streamIndex = 0;
  for (int f = 0; f < T.Fnb_input_files; ++f) {
    AVFormatContext* input = T.Finput_files[static_cast<size_t>(f)].get();
    // An input without a byte stream of its own has no size to ask for and gets -1.
    FFiles.push_back({0, streamIndex, 0, static_cast<int>(input->nb_streams),
                      input->pb != nullptr ? avio_size(input->pb) : -1});
    for (unsigned s = 0; s < input->nb_streams; ++s) {
      auto ist = std::make_unique<TAVInputStream>();
      ist->st = input->streams[s];
      ist->file_index = f;
      ist->index = static_cast<int>(s);
      // Each stream starts as unused; MapOutputStreams clears the mark when an output takes it,
      // and FindSourceStream reads it to avoid handing out a stream twice.
      ist->discard = 1;
      if (T.Frate_emu) ist->start = av_gettime();
      FIst.push_back(std::move(ist));
      ++streamIndex;
    }
  }
}

void TRun::CountOutputStreams() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    AVFormatContext* output = T.Foutput_files[static_cast<size_t>(i)]->ctx.get();
    if (output->nb_streams == 0) {
      av_dump_format(output, i, output->url, 1);
      throw FFmpegException("Output file #" + std::to_string(i) + " does not contain any stream");
    }
  }
  // The number of streams in one output entry. In join mode OpenEncoders uses it to tell the first
  // segment's streams from the later ones, which repeat the same layout.
  FSegmentSize = static_cast<int>(T.Foutput_files[0]->ctx->nb_streams);
}

// MapOutputStreams uses the file and stream numbers of the maps as indexes without testing them,
// so they must pass here first. An empty list is valid and means that sources are chosen
// automatically.
void TRun::CheckStreamMaps() {
  if (T.Fstream_maps.empty()) return;
  size_t outputStreams = 0;
  // Maps are counted against the streams of all outputs together: two files with 2 streams each
  // need exactly 4 entries.
  for (TOutputContainer* output : T.Foutput_files) outputStreams += output->ctx->nb_streams;
  if (T.Fstream_maps.size() != outputStreams)
    throw FFmpegException("Number of stream maps must match number of output streams");
  for (const TStreamMapEntry& map : T.Fstream_maps) {
    auto exists = [this](int file, int stream) {
      return file >= 0 && file < T.Fnb_input_files && stream >= 0 &&
             stream < static_cast<int>(T.Finput_files[static_cast<size_t>(file)]->nb_streams);
    };
    if (!exists(map.FileIndex, map.StreamIndex))
      throw FFmpegException("Could not find input stream " + StreamNumber(map.FileIndex, map.StreamIndex));
    if (!exists(map.SyncFileIndex, map.SyncStreamIndex))
      throw FFmpegException("Could not find sync stream " +
                            StreamNumber(map.SyncFileIndex, map.SyncStreamIndex));
  }
}

// Fills FOst file by file, stream by stream. That order is relied on elsewhere: map entry i
// belongs to FOst[i], and the position also numbers the two-pass log. The stream, setup and
// encoder pointers are borrowed from the output container, which has to outlive these entries.
void TRun::CreateOutputStreams() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    TOutputContainer* output = T.Foutput_files[static_cast<size_t>(i)];
    for (unsigned s = 0; s < output->ctx->nb_streams; ++s) {
      auto ost = std::make_unique<TAVOutputStream>();
      ost->file_index = i;
      ost->index = static_cast<int>(s);
      ost->st = output->ctx->streams[s];
      ost->setup = output->streams[s].get();
      ost->enc = ost->setup->enc.get();
      FOst.push_back(std::move(ost));
    }
  }
}

// The first unused input stream of the same type (in join mode: of the
// entry's own input, with a program id: of that program).
TAVInputStream* TRun::FindSourceStream(const TAVOutputStream& ost, int outputEntry) {
  const AVMediaType type = ost.enc->codec_type;
  auto matches = [&](const TAVInputStream& ist) {
    return ist.discard != 0 && ist.st->codecpar->codec_type == type &&
           (!T.FJoinMode || ist.file_index == outputEntry);
  };
  // A program lists its streams by their number within the input, so the input's start in FIst is
  // added to reach the right entry. Inputs are searched in order, and the first program stream
  // that matches wins.
  if (T.Fopt_programid != 0) {
    for (int f = 0; f < T.Fnb_input_files; ++f) {
      AVFormatContext* input = T.Finput_files[static_cast<size_t>(f)].get();
      for (unsigned p = 0; p < input->nb_programs; ++p) {
        const AVProgram* program = input->programs[p];
        if (program->id != T.Fopt_programid) continue;
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
          TAVInputStream& ist = *FIst[static_cast<size_t>(FFiles[static_cast<size_t>(f)].ist_index) +
                                      program->stream_index[k]];
          if (matches(ist)) return &ist;
        }
      }
    }
  } else {
    for (auto& ist : FIst)
      if (matches(*ist)) return ist.get();
  }
  // Once all streams of the type are taken, the last one is shared: with one video input and two
  // video outputs, the second output finds nothing unused above and gets the same stream. Program
  // selection and join mode do not share, and return null instead.
  if (T.Fopt_programid == 0 && !T.FJoinMode) {
    for (auto ist = FIst.rbegin(); ist != FIst.rend(); ++ist)
      if ((*ist)->st->codecpar->codec_type == type) return ist->get();
  }
  return nullptr;
}

// Gives each output stream its source, and the stream whose clock it follows. Explicit maps may
// name two different streams; automatic choice uses the source for both. Streams are handled in
// FOst order, and each choice affects what FindSourceStream can offer to the next one.
void TRun::MapOutputStreams() {
  for (size_t i = 0; i < FOst.size(); ++i) {
    TAVOutputStream& ost = *FOst[i];
    TAVInputStream* source = nullptr;
    TAVInputStream* sync = nullptr;
    if (!T.Fstream_maps.empty()) {
      const TStreamMapEntry& map = T.Fstream_maps[i];
      source = FIst[static_cast<size_t>(FFiles[static_cast<size_t>(map.FileIndex)].ist_index + map.StreamIndex)].get();
      sync = FIst[static_cast<size_t>(FFiles[static_cast<size_t>(map.SyncFileIndex)].ist_index +
                                      map.SyncStreamIndex)].get();
      // Mapped streams must agree in type, because the preparation that follows picks its path
      // from the output's type and reads the input's parameters as that type.
      if (source->st->codecpar->codec_type != ost.enc->codec_type) {
        DumpOutputs();
        throw FFmpegException(
            StreamText("Codec type mismatch for mapping #", map.FileIndex, map.StreamIndex,
                       source->st->codecpar->codec_type) +
            StreamText(" -> #", ost.file_index, ost.index, ost.enc->codec_type));
      }
    } else {
      source = FindSourceStream(ost, ost.file_index);
      // A joined input without this kind of stream gets it filled (silence,
      // a black picture) for its length; a copied stream has nothing to fill.
      if (source == nullptr && T.FJoinMode && !ost.setup->copy) {
        // Leaving before source_index is set marks the stream as filled; PrepareStreams,
        // TakeSubtitleHeader and LogMapping recognise it by a negative index.
        ost.show_fps = 1;
        continue;
      }
      if (source == nullptr) {
        DumpOutputs();
        // Joined inputs each feed streams of their own: the message names the input that lacks one.
        const std::string lacking = T.FJoinMode && ost.file_index < T.nb_input_files()
                                        ? " (" + URLToName(T.InputFile(ost.file_index)->url) + " has no " +
                                              LowerText(MediaTypeName(ost.enc->codec_type)) + " stream)"
                                        : std::string();
        throw FFmpegException(StreamText("Could not find input stream matching output stream #",
                                         ost.file_index, ost.index, ost.enc->codec_type) +
                              lacking);
      }
      sync = source;
    }
    // Takes the stream out of the unused ones. Only the source is marked; a stream used just for
    // its clock stays available.
    source->discard = 0;
    // The position is kept rather than the pointer, since later steps look the input up as
    // FIst[source_index].
    ost.source_index = static_cast<int>(std::find_if(FIst.begin(), FIst.end(),
                                                     [&](const auto& ist) { return ist.get() == source; }) -
                                        FIst.begin());
    ost.sync_ist = sync;
    ost.show_fps = 1;
  }
}

// Sets up a stream whose packets pass through undecoded. The input's parameters are taken whole,
// then the fields that depend on the container are corrected. Settings that need decoded frames
// are refused with an exception rather than silently ignored.
void TRun::PrepareCopy(TAVOutputStream& ost, TAVInputStream& ist) {
  AVCodecParameters* in = ist.st->codecpar;
  AVCodecParameters* out = ost.st->codecpar;
  const uint32_t ownTag = ost.enc->codec_tag;
  if (avcodec_parameters_copy(out, in) < 0) throw FFmpegException("avcodec_parameters_copy failed");
  const AVOutputFormat* format = T.Foutput_files[static_cast<size_t>(ost.file_index)]->ctx->oformat;
  // The parameter copy has just overwritten the tag with the input's, so the tag asked for on the
  // output is put back; 0 means that none was asked for.
  out->codec_tag = ownTag;
  if (ownTag == 0) {
    unsigned tag = 0;
    // The input's tag is kept if the muxer has no tag table, if its table gives that tag the same
    // codec, or if it has no tag for this codec at all. Otherwise 0 leaves the choice to the
    // muxer, as a tag from another container could name a different codec or none.
    const bool tagFits = format->codec_tag == nullptr ||
                         av_codec_get_id(format->codec_tag, in->codec_tag) == in->codec_id ||
                         av_codec_get_tag2(format->codec_tag, in->codec_id, &tag) == 0;
    out->codec_tag = tagFits ? in->codec_tag : 0;
  }
  // Only a proposal: the muxer may settle on another time base when it is started.
  ost.st->time_base = ist.st->time_base;
  switch (in->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (T.Faudio_volume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      // For these the block size found in the input container is not carried over; 0 leaves it
      // unspecified.
      if ((in->codec_id == AV_CODEC_ID_MP3 && in->block_align == 1) || in->codec_id == AV_CODEC_ID_AC3)
        out->block_align = 0;
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (T.HasCustomHook())
        throw FFmpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      if (T.Fusing_vhook)
        throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      if (!T.PostHooks().Empty())
        throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
      // The stream has an aspect ratio and average frame rate of its own, outside the codec
      // parameters, so the copy above did not bring them.
      ost.st->sample_aspect_ratio = ist.st->sample_aspect_ratio;
      ost.st->avg_frame_rate = ist.st->avg_frame_rate;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
}

// Marks both ends for conversion: OpenDecoders and OpenEncoders open only what has these flags
// set.
void TRun::PrepareAudioEncoding(TAVOutputStream& ost, TAVInputStream& ist) {
  ost.reformat_pair = -6;
  // Resampling is needed when the rates differ, such as 48000 in and 44100 out. A sync method
  // above 1 requests it even at equal rates.
  ost.audio_resample = ost.enc->sample_rate != ist.st->codecpar->sample_rate || T.Faudio_sync_method > 1;
  ist.decoding_needed = 1;
  ost.encoding_needed = 1;
}

// Works out the crop, then the pads, then whether scaling is needed; each step uses the numbers of
// the one before. The conversion itself is then left either to a filter graph or to a single
// scaler, never both.
void TRun::PrepareVideoEncoding(TAVOutputStream& ost, TAVInputStream& ist) {
  const AVCodecParameters* in = ist.st->codecpar;
  AVCodecContext* enc = ost.enc;
  if (in->format < 0) throw FFmpegException("Video pixel format is unknown, stream cannot be decoded");
  ost.video_crop = (T.Fframe_topBand + T.Fframe_bottomBand + T.Fframe_leftBand + T.Fframe_rightBand) != 0;
  if (ost.video_crop) {
    ost.topBand = ost.original_topBand = T.Fframe_topBand;
    ost.bottomBand = ost.original_bottomBand = T.Fframe_bottomBand;
    ost.leftBand = ost.original_leftBand = T.Fframe_leftBand;
    ost.rightBand = ost.original_rightBand = T.Fframe_rightBand;
  }
  // What remains after cropping: a height of 1080 with bands of 20 at the top and bottom leaves
  // 1040. This, not the full input size, is what gets fitted and scaled.
  ost.resample_height = in->height - ost.topBand - ost.bottomBand;
  ost.resample_width = in->width - ost.leftBand - ost.rightBand;
  // The pads have to be known before the comparison below, which subtracts them from the encoder's
  // size.
  SetPads(ost, ost.resample_width, ost.resample_height, StreamPixelShape(ist.st));
  // The picture is compared with the area inside the pads. For a 1280x720 encoder with 160 pixels
  // left and right that area is 960x720, so a 960x720 picture in the same pixel format needs no
  // scaler. A different format alone is enough to need one.
  ost.video_resample = ost.resample_width != enc->width - ost.padleft - ost.padright ||
                       ost.resample_height != enc->height - ost.padtop - ost.padbottom || in->format != enc->pix_fmt;
  ost.resample_pix_fmt = in->format;
  ost.original_height = in->height;
  ost.original_width = in->width;
  ist.decoding_needed = 1;
  ost.encoding_needed = 1;
  // The graph does the cropping, scaling and format work, so the scaler below must not be created
  // as well.
  if (T.FEnableFilter) {
    PrepareFilterGraph(ost, ist);
    return;
  }
  if (ost.video_pad || ost.video_resample)
    AllocateTempPicture(ost, ost.video_resample ? "Cannot allocate temp picture, check pix fmt" : "avpicture_alloc fail");
  if (ost.video_resample) {
    // Bicubic stays in force if the option cannot be read, because av_opt_get_int writes the value
    // only on success.
    int64_t flags = SWS_BICUBIC;
    av_opt_get_int(T.Options()->sws_opts(), "sws_flags", 0, &flags);
    T.Fsws_flags = static_cast<int>(flags);
    ost.img_resample_ctx.reset(sws_getContext(
        ost.resample_width, ost.resample_height, static_cast<AVPixelFormat>(in->format),
        enc->width - ost.padleft - ost.padright, enc->height - ost.padtop - ost.padbottom,
        enc->pix_fmt, T.Fsws_flags, nullptr, nullptr, nullptr));
    if (!ost.img_resample_ctx) throw FFmpegException("Cannot get resampling context");
    // PrepareStreams copied the input's sample depth to the encoder; after a conversion it need
    // not be true any more, so it is cleared to unknown.
    enc->bits_per_raw_sample = 0;
  }
}

// The graph crops and scales to the output size without pads; the user's
// filters may turn or resize the picture, so the encoder takes what the
// graph delivers, with the pads around it.
void TRun::PrepareFilterGraph(TAVOutputStream& ost, TAVInputStream& ist) {
  const AVCodecParameters* in = ist.st->codecpar;
  AVCodecContext* enc = ost.enc;
  // The graph's target is the area inside the pads, and must be stored before the graph is opened
  // and before the encoder's size is changed below.
  ost.graph_width = enc->width - ost.padleft - ost.padright;
  ost.graph_height = enc->height - ost.padtop - ost.padbottom;
  // An empty frame that carries just the size, format and pixel shape, so the graph can be built
  // before any picture has been decoded.
  TFramePtr geometry(av_frame_alloc());
  if (!geometry) throw FFmpegException("Error opening filters!");
  geometry->width = in->width;
  geometry->height = in->height;
  geometry->format = in->format;
  geometry->sample_aspect_ratio = in->sample_aspect_ratio;
  OpenFilterGraph(ost, ist, *geometry);
  // The sink knows its size only once the graph is configured. If a filter turns 960x720 into
  // 720x960 and the side pads are 160 each, the encoder becomes 1040x960.
  enc->width = av_buffersink_get_w(ist.out_video_filter) + ost.padleft + ost.padright;
  enc->height = av_buffersink_get_h(ist.out_video_filter) + ost.padtop + ost.padbottom;
  // The user's filters may have made the picture larger than any encoder takes.
  if (const std::string problem = PictureSizeProblem(enc->width, enc->height); !problem.empty())
    throw FFmpegException(problem);
  // Comes last because the encoder's size has only now become final.
  if (ost.video_pad) AllocateTempPicture(ost, "avpicture_alloc fail");
}

bool TRun::TwoPass(const TAVOutputStream& ost) {
  return (ost.enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) != 0;
}

// prefix-N.log, N the number of the output stream in the run.
std::string TRun::PassLogName(const TAVOutputStream& ost) const {
  // The number is the position in FOst, so the second pass finds the first pass's log only if both
  // runs have the same output streams in the same order. With no prefix the first stream uses
  // ffmpeg2pass-0.log.
  size_t number = 0;
  for (size_t i = 0; i < FOst.size(); ++i)
    if (FOst[i].get() == &ost) number = i;
  const std::string prefix = T.Fpass_logfilename_prefix.empty() ? "ffmpeg2pass" : T.Fpass_logfilename_prefix;
  return (prefix + "-" + std::to_string(number) + ".log").substr(0, 1023);
}

// In the first pass the log is opened for writing, and WriteEncodedPacket adds the encoder's
// statistics to it as packets arrive. In the second pass the whole log is read into memory, since
// the encoder wants it before it is opened.
void TRun::PrepareTwoPass(TAVOutputStream& ost) {
  AVCodecContext* enc = ost.enc;
  if (!TwoPass(ost)) return;
  const std::string name = PassLogName(ost);
  if ((enc->flags & AV_CODEC_FLAG_PASS1) != 0) {
    ost.logfile.reset(std::fopen(name.c_str(), "wb"));
    if (!ost.logfile)
      throw FFmpegException("Cannot write log file " + name + " for pass-1 encoding");
  } else {
    // Binary mode hands over the statistics byte for byte.
    std::ifstream file(name, std::ios::binary);
    if (!file) throw FFmpegException("Cannot read log file " + name + " for pass-2 encoding");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string stats = text.str();
    // One byte more than the text, so that the copy includes the terminating zero; stats_in is a C
    // string.
    enc->stats_in = static_cast<char*>(av_malloc(stats.size() + 1));
    if (enc->stats_in == nullptr) throw FFmpegException("Could not allocate log buffer");
    std::memcpy(enc->stats_in, stats.c_str(), stats.size() + 1);
  }
}

// Decides for each output stream whether it is copied, encoded or filled, and sets the flags by
// which codecs are opened later. It needs the mapping to be complete, and must come before
// OpenEncoders and OpenDecoders.
void TRun::PrepareStreams() {
  for (auto& pointer : FOst) {
    TAVOutputStream& ost = *pointer;
    // There is no input to take a language, disposition or size from, and no decoder to ask for;
    // the stream is just encoded.
    if (ost.source_index < 0) {  // filled
      ost.encoding_needed = 1;
      PrepareTwoPass(ost);
      continue;
    }
    TAVInputStream& ist = *FIst[static_cast<size_t>(ost.source_index)];
    // A language already set on the output wins over the input's.
    const AVDictionaryEntry* language = av_dict_get(ist.st->metadata, "language", nullptr, 0);
    if (language != nullptr && av_dict_get(ost.st->metadata, "language", nullptr, 0) == nullptr)
      av_dict_set(&ost.st->metadata, "language", language->value, 0);
    ost.st->disposition = ist.st->disposition;
    // Set before the branches below, as PrepareVideoEncoding may clear the sample depth again.
    ost.enc->bits_per_raw_sample = ist.st->codecpar->bits_per_raw_sample;
    ost.enc->chroma_sample_location = ist.st->codecpar->chroma_location;

    if (ost.setup->copy) {
      PrepareCopy(ost, ist);
    } else if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO) {
      PrepareAudioEncoding(ost, ist);
    } else if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      PrepareVideoEncoding(ost, ist);
    } else if (ost.enc->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      ist.decoding_needed = 1;
      ost.encoding_needed = 1;
    } else {
      throw FFmpegException("invalid codec_type of output stream");
    }
    // Tested after the branches because they set the flag. A copied stream has no encoder
    // statistics, so it gets no log.
    if (ost.encoding_needed) PrepareTwoPass(ost);
  }
}

// Opens the encoder and passes what it settled on to the output stream. Everything the encoder
// reads at opening (threads, subtitle header, options) comes before avcodec_open2; everything the
// muxer needs, such as codec header data, is copied after it. A failure ends in an exception.
void TRun::OpenEncoder(TAVOutputStream& ost) {
  AVCodecContext* enc = ost.enc;
  // An encoder chosen by the user goes before the library's default for the codec id.
  const AVCodec* codec = ost.setup->forced != nullptr ? ost.setup->forced : avcodec_find_encoder(enc->codec_id);
  const int fileIndex = T.FJoinMode ? 0 : ost.file_index;
  if (codec == nullptr) {
    const std::string message = "Encoder (codec id " + std::to_string(enc->codec_id) +
                                ") not found for output stream #" + std::to_string(fileIndex) + "." +
                                std::to_string(ost.index) + " (" + MediaTypeName(enc->codec_type) + ")";
    // This call does not return, so codec is not null from here on.
    FailWithDescriptions(message);
  }
  // The run's thread count replaces the one the stream was made with.
  enc->thread_count = T.EncoderThreads(codec);
  // The header must be in place when the encoder is opened, so it cannot wait for OpenDecoders.
  if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE) TakeSubtitleHeader(ost);
  TDictionary options;
  T.Options()->CollectPrivateOptions(enc, options.Address());
  // Encoders that write their two-pass statistics themselves (libx264) would
  // put them in a file of their own in the working folder, shared by every
  // task; they keep them under the task's log name instead.
  // (The library looks the option up through a pointer to the class and
  // only reads it.)
  if (TwoPass(ost) && codec->priv_class != nullptr &&
      av_opt_find2(const_cast<const AVClass**>(&codec->priv_class), "stats", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ,
                   nullptr) != nullptr &&
      av_dict_get(options.get(), "stats", nullptr, 0) == nullptr)
    av_dict_set(options.Address(), "stats", PassLogName(ost).c_str(), 0);
  int opened = 0;
  {
    TCodecLockGuard guard(CodecLock());
    // avcodec_open2 removes the options it recognises from the dictionary; what is left is dropped
    // with it below.
    opened = avcodec_open2(enc, codec, options.Address());
  }
  options = TDictionary();
  if (opened < 0)
    FailWithDescriptions("Error while opening encoder for output stream #" + std::to_string(fileIndex) +
                         "." + std::to_string(ost.index) + " (" + MediaTypeName(enc->codec_type) +
                         ") - maybe incorrect parameters such as bit_rate, rate, width or height" +
                         (enc->codec_type == AVMEDIA_TYPE_VIDEO
                              ? std::string(" (") + codec->name + ": " + PictureSettingsText(ost) + ")"
                              : std::string()));
  ost.codec_id = codec->id;
  if (avcodec_parameters_from_context(ost.st->codecpar, enc) < 0)
    throw FFmpegException("avcodec_parameters_from_context failed");
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO) ost.st->avg_frame_rate = enc->framerate;
  // The muxer may replace this time base; WriteEncodedPacket therefore rescales each packet from
  // the encoder's time base to the stream's.
  ost.st->time_base = enc->time_base;
  // The muxer sizes the stream's buffer from the encoder's (an MPEG program
  // stream declares it in its system header, as discs require).
  for (int i = 0; i < enc->nb_coded_side_data; ++i) {
    const AVPacketSideData& side = enc->coded_side_data[i];
    // Properties the stream already has are not replaced.
    if (side.type != AV_PKT_DATA_CPB_PROPERTIES || av_stream_get_side_data(ost.st, side.type, nullptr) != nullptr)
      continue;
    uint8_t* copy = av_stream_new_side_data(ost.st, side.type, side.size);
    if (copy != nullptr) std::memcpy(copy, side.data, side.size);
  }
  // Counted as the global headers in the final report, and left out of the muxing overhead there.
  T.Fextra_size += enc->extradata_size;
  if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
    // 1024 samples per channel is only the starting room; the library enlarges the buffer when
    // more is written.
    ost.fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024));
    if (!ost.fifo) throw FFmpegException("av_fifo_alloc fail");
  }
}

// Text subtitle encoders write the style header the decoder makes (the ASS
// header in Matroska, the styles of mov_text); a decoder of the source stream
// is opened for it before the run's own decoders are.
void TRun::TakeSubtitleHeader(TAVOutputStream& ost) {
  AVCodecContext* enc = ost.enc;
  // A header that is already there is kept, and a filled stream has no source to take one from.
  // This and the later early returns are not errors here: the encoder is simply opened without a
  // header.
  if (enc->subtitle_header != nullptr || ost.source_index < 0) return;
  const TAVInputStream& ist = *FIst[static_cast<size_t>(ost.source_index)];
  const AVCodec* forced = T.Finput_codecs[static_cast<size_t>(ist.file_index)][static_cast<size_t>(ist.index)];
  const AVCodec* codec = forced != nullptr ? forced : avcodec_find_decoder(ist.st->codecpar->codec_id);
  if (codec == nullptr) return;
  TCodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), ist.st->codecpar) < 0) return;
  int opened = 0;
  {
    TCodecLockGuard guard(CodecLock());
    opened = avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (opened < 0 || decoder->subtitle_header == nullptr) return;
  const auto size = static_cast<size_t>(decoder->subtitle_header_size);
  // The encoder context owns this buffer and frees it with the library's own function, so it must
  // come from the av_malloc family. The extra zeroed byte ends the text and is not counted in
  // subtitle_header_size.
  enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(size + 1));
  if (enc->subtitle_header == nullptr) return;
  std::memcpy(enc->subtitle_header, decoder->subtitle_header, size);
  enc->subtitle_header_size = decoder->subtitle_header_size;
}

// In join mode the outputs of all segments go into one file, so encoders are opened for the first
// FSegmentSize entries and the rest refer to them.
void TRun::OpenEncoders() {
  for (size_t i = 0; i < FOst.size(); ++i) {
    if (T.FJoinMode && static_cast<int>(i) >= FSegmentSize) break;
    if (FOst[i]->encoding_needed) OpenEncoder(*FOst[i]);
  }
  // Later join segments share the first segment's streams and encoders.
  if (T.FJoinMode)
    for (size_t i = static_cast<size_t>(FSegmentSize); i < FOst.size(); ++i) {
      // The remainder finds the matching stream of the first segment: with 2 streams per segment,
      // entry 5 takes its codec id from entry 1.
      FOst[i]->codec_id = FOst[i % static_cast<size_t>(FSegmentSize)]->codec_id;
      FOst[i]->fifo.reset();
    }
}

// Opens a decoder for each input stream that the preparation marked, so PrepareStreams has to run
// first. Unused and copied streams are left without one.
void TRun::OpenDecoders() {
  for (auto& pointer : FIst) {
    TAVInputStream& ist = *pointer;
    if (!ist.decoding_needed) continue;
    const AVCodec* forced =
        T.Finput_codecs[static_cast<size_t>(ist.file_index)][static_cast<size_t>(ist.index)];
    const AVCodec* codec = forced != nullptr ? forced : avcodec_find_decoder(ist.st->codecpar->codec_id);
    const std::string where = std::to_string(ist.file_index) + "." + std::to_string(ist.index) + " (" +
                              MediaTypeName(ist.st->codecpar->codec_type) + ")";
    if (codec == nullptr)
      FailWithDescriptions("Decoder (codec id " + std::to_string(ist.st->codecpar->codec_id) +
                           ") not found for input stream #" + where);
    ist.dec.reset(avcodec_alloc_context3(codec));
    if (!ist.dec || avcodec_parameters_to_context(ist.dec.get(), ist.st->codecpar) < 0)
      FailWithDescriptions("Error while opening decoder for input stream #" + where);
    // Tells the decoder the units of the packet times it will receive; like the thread count and
    // options, it is set before opening.
    ist.dec->pkt_timebase = ist.st->time_base;
    ist.dec->thread_count = T.DecoderThreads(codec);
    // Anything that is not video, subtitles included, gets the audio decoder options.
    if (T.Options() != nullptr)
      T.Options()->ApplyTo(ist.dec.get(), ist.dec->codec_type == AVMEDIA_TYPE_VIDEO ? otVideoDecoder
                                                                                    : otAudioDecoder);
    int opened = 0;
    {
      TCodecLockGuard guard(CodecLock());
      opened = avcodec_open2(ist.dec.get(), codec, nullptr);
    }
    if (opened < 0) FailWithDescriptions("Error while opening decoder for input stream #" + where);
  }
  // The clocks of all input streams are reset, copied ones too, since this loop does not look at
  // decoding_needed.
  for (auto& ist : FIst) {
    ist->pts = 0;
    ist->next_pts = AV_NOPTS_VALUE;
    ist->is_start = 1;
  }
}

// Builds the filters named for each output stream as a chain, which WritePacket later runs in the
// same order. The stream's codec parameters and time base must be final by now, as the first
// filter starts from them.
void TRun::InitBitstreamFilters() {
  for (auto& ost : FOst) {
    TOutputStreamSetup& setup = *ost->setup;
    // A setup whose filters already exist is left alone, so its chain is not built twice.
    if (!setup.bsf_contexts.empty() || setup.bitstream_filters.empty()) continue;
    const AVCodecParameters* parameters = ost->st->codecpar;
    AVRational timeBase = ost->st->time_base;
    for (const AVBitStreamFilter* filter : setup.bitstream_filters) {
      AVBSFContext* allocated = nullptr;
      if (av_bsf_alloc(filter, &allocated) < 0) throw FFmpegException("av_bsf_alloc failed");
      // Handed to the owning list at once, so that an exception from the steps below does not leak
      // the context.
      setup.bsf_contexts.emplace_back(allocated);
      AVBSFContext* context = allocated;
      if (avcodec_parameters_copy(context->par_in, parameters) < 0)
        throw FFmpegException("avcodec_parameters_copy failed");
      context->time_base_in = timeBase;
      if (av_bsf_init(context) < 0)
        throw FFmpegException(std::string("Error initializing bitstream filter: ") + filter->name);
      // What this filter puts out is what the next one takes in; with two filters, the second sees
      // the parameters and time base as the first has changed them.
      parameters = context->par_out;
      timeBase = context->time_base_out;
    }
    // The muxer describes the stream as the last filter leaves it (a filter
    // may rewrite the codec's header data, say).
    if (avcodec_parameters_copy(ost->st->codecpar, parameters) < 0)
      throw FFmpegException("avcodec_parameters_copy failed");
  }
}

// In join mode the entries after the first stand for further inputs of the same file, so one
// description is enough.
void TRun::DumpOutputs() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    if (T.FJoinMode && i > 0) break;
    AVFormatContext* output = T.Foutput_files[static_cast<size_t>(i)]->ctx.get();
    av_dump_format(output, i, output->url, 1);
  }
}

void TRun::LogMapping() {
  DumpOutputs();
  // A negative verbosity suppresses the mapping, but the output descriptions above are still
  // printed.
  if (T.Fverbose < 0) return;
  auto& logger = TFFLogger::Instance();
  logger.Log(&T, llVerbose, "Stream mapping:");
  for (auto& ost : FOst) {
    if (ost->source_index < 0) {
      logger.Log(&T, llVerbose, "  (filled for input #%d) -> #0.%d (%s)", ost->file_index, ost->index,
                 MediaTypeName(ost->enc->codec_type).c_str());
      continue;
    }
    const TAVInputStream& ist = *FIst[static_cast<size_t>(ost->source_index)];
    // In join mode the target is shown as file 0, whatever segment the entry belongs to, because
    // that is the file being written.
    logger.Log(&T, llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", ist.file_index, ist.index,
               T.FJoinMode ? 0 : ost->file_index, ost->index,
               MediaTypeName(ost->enc->codec_type).c_str());
    if (ost->sync_ist != &ist)
      logger.Log(&T, llVerbose, " [sync #%d.%d (%s)]", ost->sync_ist->file_index, ost->sync_ist->index,
                 MediaTypeName(ost->sync_ist->st->codecpar->codec_type).c_str());
  }
}

// Always throws. Callers depend on that and go on without a check of their own, using the codec or
// context they have just tested.
void TRun::FailWithDescriptions(const std::string& message) {
  LogMapping();
  TFFLogger::Instance().Log(&T, llError, message);
  throw FFmpegException(message);
}

}  // namespace vexmora
