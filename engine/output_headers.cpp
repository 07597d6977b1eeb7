// Output metadata and headers: the metadata maps, the tags carried from the
// input, the writer's name.
#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

namespace {

// Tags that describe the content. Every output takes those of its input
// that it lacks; a muxer writes what its container has fields for.
constexpr const char* DescriptiveTags[] = {
    "title",  "artist",    "author",   "album",     "album_artist", "composer", "performer", "genre",
    "comment", "description", "synopsis", "copyright", "date",         "year",     "track",     "disc",
    "publisher", "language", "lyrics",  "keywords",  "grouping",     "show",     "episode_id", "network"};

constexpr const char* ProgramWriter = "Vexmora " VEXMORA_VERSION;

}  // namespace

void TRun::ApplyMetadataMaps() {
  for (const TMetaDataMapEntry& map : T.Fmeta_data_maps) {
    const std::string outFile = std::to_string(map.OutFile);
    const std::string inFile = std::to_string(map.InFile);
    const std::string pair = "(" + outFile + "," + inFile + ")";
    if (map.OutFile < 0 || map.OutFile >= T.Fnb_output_files) {
      DumpOutputs();
      const std::string message = "Invalid output file index " + outFile + " map_meta_data" + pair;
      TFFLogger::Instance().Log(&T, llError, message);
      throw FFmpegException(message);
    }
    if (map.InFile < 0 || map.InFile >= T.Fnb_input_files) {
      DumpOutputs();
      const std::string message = "Invalid input file index " + inFile + " map_meta_data" + pair;
      TFFLogger::Instance().Log(&T, llError, message);
      throw FFmpegException(message);
    }
    av_dict_copy(&T.Foutput_files[static_cast<size_t>(map.OutFile)]->ctx->metadata,
                 T.Finput_files[static_cast<size_t>(map.InFile)]->metadata, 0);
  }
}

void TRun::CarryDescriptiveTags() {
  if (T.Fnb_input_files == 0) return;
  const AVDictionary* source = T.Finput_files[0]->metadata;
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    if (T.FJoinMode && i > 0) break;
    AVDictionary*& tags = T.Foutput_files[static_cast<size_t>(i)]->ctx->metadata;
    for (const char* key : DescriptiveTags) {
      const AVDictionaryEntry* tag = av_dict_get(source, key, nullptr, 0);
      if (tag != nullptr && av_dict_get(tags, key, nullptr, 0) == nullptr) av_dict_set(&tags, key, tag->value, 0);
    }
  }
}

// The muxer names its library as the writer when it starts; the file names
// the program instead (or the writer the task was given), before the muxer
// writes its header. Matroska names its writing application after a tag of
// its own, and so does the MP4 family; Ogg keeps its tags per stream, made
// when the muxer starts.
void TRun::WriteHeaders() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    if (T.FJoinMode && i > 0) break;
    AVFormatContext* output = T.Foutput_files[static_cast<size_t>(i)]->ctx.get();
    const AVDictionaryEntry* given = av_dict_get(output->metadata, "encoder", nullptr, 0);
    const std::string writer = given != nullptr ? given->value : ProgramWriter;
    const std::string muxer = output->oformat->name;
    if (muxer == "ogg" || muxer == "oga" || muxer == "ogv" || muxer == "opus" || muxer == "spx")
      for (unsigned s = 0; s < output->nb_streams; ++s)
        av_dict_set(&output->streams[s]->metadata, "encoder", writer.c_str(), AV_DICT_DONT_OVERWRITE);
    int started = avformat_init_output(output, nullptr);
    if (started >= 0) {
      av_dict_set(&output->metadata, "encoder", writer.c_str(), 0);
      const bool movFamily = output->priv_data != nullptr &&
                             av_opt_find(output->priv_data, "movflags", nullptr, 0, 0) != nullptr;
      if (movFamily || muxer == "matroska" || muxer == "webm")
        av_dict_set(&output->metadata, "encoding_tool", writer.c_str(), 0);
      started = avformat_write_header(output, nullptr);
    }
    if (started < 0)
      FailWithDescriptions("Could not write header for output file #" + std::to_string(i) +
                           " (incorrect codec parameters ?)");
  }
}

}  // namespace vexmora
