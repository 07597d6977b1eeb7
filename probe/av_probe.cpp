#include "probe/av_probe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "medialib/loader.h"
#include "medialib/durations.h"
#include "probe/frame_store.h"

namespace vexmora {

namespace {

constexpr const char* ReadOnlyText = "file cannot be seeked, handle is readonly.";

int64_t FirstKnown(std::initializer_list<int64_t> values) {
  for (int64_t value : values)
    if (value != AV_NOPTS_VALUE) return value;
  return 0;
}

// Where a stream's time starts in the terms of its seek index: the first
// index entry (an FLV index holds decode times, which run behind the
// presentation times when there are B-frames), else the stream's start time;
// AV_NOPTS_VALUE when neither is known. Frame times count from the start time
// (the decoder hands a picture out with the decode time of the packet that
// completed it, which with B-frames is the picture's presentation time).
int64_t SeekOrigin(const AVStream* stream) {
  if (const AVIndexEntry* first = avformat_index_get_entry(const_cast<AVStream*>(stream), 0))
    return first->timestamp;
  return stream->start_time;
}

}  // namespace

TAVProbe::TAVProbe() : FPacket(av_packet_alloc()), FFrame(av_frame_alloc()) {
  if (!FPacket || !FFrame) throw std::bad_alloc();
}

TAVProbe::~TAVProbe() { CloseFile(); }

void TAVProbe::RefreshStreamInfo() {
  TCustomAVProbe::RefreshStreamInfo();
  FSeekIndex = FFirstVideoStreamIndex >= 0 ? FFirstVideoStreamIndex : FFirstAudioStreamIndex;
  FStartTime = 0;
  if (FFileHandle == nullptr) return;
  const int64_t start =
      FSeekIndex >= 0 ? SeekOrigin(FFileHandle->streams[FSeekIndex]) : FFileHandle->start_time;
  FStartTime = start == AV_NOPTS_VALUE ? 0 : start;
}

void TAVProbe::CloseFile() {
  FSeekIndex = -1;
  FStartTime = -1;
  FDecodeIndex = -1;
  FEOF = false;
  ClearPicture();
  FLastPTS = AV_NOPTS_VALUE;
  FLastPos = -1;
  CloseDecoder();
  ResetRGBConvertContext(FRGBContext);
  TCustomAVProbe::CloseFile();
}

bool TAVProbe::IsStillImage() const {
  return FFileHandle != nullptr && FFileHandle->iformat != nullptr &&
         std::strcmp(FFileHandle->iformat->name, "image2") == 0;
}

void TAVProbe::CheckOwnHandle() {
  if (FFileHandle == nullptr || FOwnedFile) return;
  ReportMessage(llWarning, ReadOnlyText);
  throw AVProbeException(ReadOnlyText);
}

bool TAVProbe::CanSeek() {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return false;
  }
  CheckOwnHandle();
  if (IsStillImage()) {
    Report(llInfo, "\"image2\" format cannot to be seeked.");
    return false;
  }
  return true;
}

int64_t TAVProbe::ReaderPosition() const {
  return FFileHandle != nullptr && FFileHandle->pb != nullptr ? avio_tell(FFileHandle->pb) : -1;
}

int64_t TAVProbe::Position() {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return -1;
  }
  if (FFileHandle->pb == nullptr) {
    Report(llWarning, "cannot get position");
    return -1;
  }
  return avio_tell(FFileHandle->pb);
}

void TAVProbe::ClearPicture() {
  if (FPicture.PTS != AV_NOPTS_VALUE) FLastPTS = FPicture.PTS;
  if (FPicture.Position >= 0) FLastPos = FPicture.Position;
  ClearFrameInfo(FPicture);
}

bool TAVProbe::SeekContainer(int64_t target, int64_t APTS, TSeekFlags ASeekFlags) {
  if (APTS > 0) return av_seek_frame(FFileHandle, FSeekIndex, target, ASeekFlags.Mask()) >= 0;
  // A stream that does not start at zero has nothing at or before 0; then
  // the first key frame after the (negative) time is the start.
  if (av_seek_frame(FFileHandle, FSeekIndex, 0, ASeekFlags.With(sfBackward).Mask()) >= 0) return true;
  return av_seek_frame(FFileHandle, FSeekIndex, APTS, ASeekFlags.Without(sfBackward).Mask()) >= 0;
}

bool TAVProbe::Seek(int64_t APTS, TSeekFlags ASeekFlags) {
  if (!CanSeek()) return false;
  Report(llDebug, "currunt position %lld bytes", static_cast<long long>(ReaderPosition()));

  int64_t target = std::max<int64_t>(APTS, 0);
  if (!ASeekFlags.Contains(sfByte)) {
    if (FSeekIndex >= 0)
      target = av_rescale_q(target, AV_TIME_BASE_Q, FFileHandle->streams[FSeekIndex]->time_base);
    if (FStartTime > 0) target += FStartTime;
  }
  if (FCodec) avcodec_flush_buffers(FCodec.get());
  FEOF = false;
  ClearPicture();

  const bool sought = SeekContainer(target, APTS, ASeekFlags);
  // The position line is left out after a failure so that LastErrMsg keeps the reason.
  if (!sought) {
    if (ASeekFlags.Contains(sfByte))
      Report(llError, "could not seek to position %lld bytes", static_cast<long long>(APTS));
    else
      Report(llError, "could not seek to position %0.3f seconds", static_cast<double>(APTS) / 1000000);
  } else {
    Report(llDebug, "seek to position %lld bytes", static_cast<long long>(ReaderPosition()));
  }
  if (FFileHandle->pb != nullptr && avio_feof(FFileHandle->pb) != 0) {
    if (sought) Report(llInfo, "stream eof reached.");
    FEOF = true;
    return false;
  }
  return sought;
}

int TAVProbe::SelectDecodeStream(int AStreamIndex) {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return -1;
  }
  CheckOwnHandle();
  int index = AStreamIndex;
  if (index < 0) {
    index = FDecodeIndex >= 0 ? FDecodeIndex : FFirstVideoStreamIndex;
    if (index < 0) {
      Report(llError, "no video stream.");
      return -1;
    }
  } else if (index >= FStreamCount) {
    Report(llError, "stream index #%d is invalid.", index);
    return -1;
  } else if (FFileHandle->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    Report(llError, "stream #%d is not video stream.", index);
    return -1;
  }
  if (index != FDecodeIndex) {
    ClearPicture();
    FDecodeIndex = index;
  }
  return index;
}

bool TAVProbe::OpenDecoder(int AStreamIndex) {
  const AVStream* stream = FFileHandle->streams[AStreamIndex];
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->width == 0 || parameters->height == 0) {
    Report(llError, "frame size of codec is invalid.");
    return false;
  }
  if (FCodec && FCodecStreamIndex == AStreamIndex) return true;
  CloseDecoder();

  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) {
    Report(llError, "Unsupported codec (id=%d) for input file stream #%d",
           static_cast<int>(parameters->codec_id), AStreamIndex);
    return false;
  }
  TCodecContextPtr context(avcodec_alloc_context3(decoder));
  bool opened = context && avcodec_parameters_to_context(context.get(), parameters) >= 0;
  if (opened) {
    context->pkt_timebase = stream->time_base;
    TCodecLockGuard guard(CodecLock());
    opened = avcodec_open2(context.get(), decoder, nullptr) >= 0;
    if (!opened) context.reset();
  }
  if (!opened) {
    Report(llError, "Error while opening codec for input file stream #%d", AStreamIndex);
    return false;
  }
  FCodec = std::move(context);
  FCodecStreamIndex = AStreamIndex;
  return true;
}

void TAVProbe::CloseDecoder() {
  FCodec.reset();
  FCodecStreamIndex = -1;
}

bool TAVProbe::Decode(int AStreamIndex) {
  const int index = SelectDecodeStream(AStreamIndex);
  if (index < 0) return false;
  // A still image keeps its one frame.
  if (FPicture.Ready && IsStillImage()) return true;
  if (FEOF) {
    Report(llInfo, "stream eof reached.");
    return false;
  }
  if (!OpenDecoder(index)) return false;
  return DecodeOnePicture(index);
}

bool TAVProbe::DecodeOnePicture(int AStreamIndex) {
  AVCodecContext* codec = FCodec.get();
  AVPacket* packet = FPacket.get();
  AVFrame* frame = FFrame.get();
  const int64_t position = ReaderPosition();
  for (;;) {
    const int received = avcodec_receive_frame(codec, frame);
    if (received >= 0) {
      Report(llDebug, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d",
             FLastPacket.StreamIndex, static_cast<long long>(FLastPacket.DTS),
             static_cast<long long>(FLastPacket.PTS), FLastPacket.Flags, static_cast<int>(frame->pict_type));
      StoreDecodedPicture(frame, position);
      av_frame_unref(frame);
      return FPicture.Ready;
    }
    if (received == AVERROR_EOF) break;
    // Otherwise the decoder wants more input (a damaged packet gives no picture either).

    const int read = av_read_frame(FFileHandle, packet);
    if (read == AVERROR(EAGAIN)) continue;
    if (read < 0) {
      // Out of packets: the decoder still gives out the pictures it holds back.
      if (avcodec_send_packet(codec, nullptr) < 0) break;
      continue;
    }
    if (packet->stream_index == AStreamIndex) {
      FLastPacket = {packet->dts, packet->pts, packet->stream_index, packet->flags};
      avcodec_send_packet(codec, packet);
    }
    av_packet_unref(packet);
  }
  Report(llInfo, "stream eof reached.");
  FEOF = true;
  return false;
}

void TAVProbe::StoreDecodedPicture(const AVFrame* frame, int64_t position) {
  if (FPicture.PTS != AV_NOPTS_VALUE) FLastPTS = FPicture.PTS;
  if (FPicture.Position >= 0) FLastPos = FPicture.Position;
  if (!CopyFramePicture(FPicture, frame)) {
    Report(llError, "could not store the decoded picture.");
    return;
  }
  // The time stamp of the packet that completed the picture, as the decoder
  // reports it; else the picture's own (reordered) one; else the last packet's.
  int64_t timeStamp = frame->pkt_dts;
  if (timeStamp == AV_NOPTS_VALUE) timeStamp = frame->pts;
  if (timeStamp == AV_NOPTS_VALUE) timeStamp = FLastPacket.PTS;
  const AVStream* stream = FFileHandle->streams[FDecodeIndex];
  if (timeStamp == AV_NOPTS_VALUE) {
    FPicture.PTS = AV_NOPTS_VALUE;
  } else {
    if (stream->start_time != AV_NOPTS_VALUE) timeStamp -= stream->start_time;
    FPicture.PTS = av_rescale_q(timeStamp, stream->time_base, AV_TIME_BASE_Q);
    Report(llDebug, "decode PTS: %0.3f\n", static_cast<double>(FPicture.PTS) / 1000000);
  }
  FPicture.OriginalDTS = FLastPacket.DTS;
  FPicture.OriginalPTS = FLastPacket.PTS;
  FPicture.StreamIndex = FLastPacket.StreamIndex;
  FPicture.Position = position;
}

int64_t TAVProbe::FrameDurationOf(int AStreamIndex) const {
  return FrameDuration(FFileHandle->streams[AStreamIndex]->r_frame_rate);
}

bool TAVProbe::DecodeNextKeyFrame(int AStreamIndex) {
  const int index = SelectDecodeStream(AStreamIndex);
  if (index < 0) return false;
  int64_t target = FrameDurationOf(index);
  if (FPicture.PTS != AV_NOPTS_VALUE && FPicture.PTS > 0) target += FPicture.PTS;
  // Seeking forward lands on the first key frame at or after the target.
  if (!Seek(target, {})) return false;
  return Decode(index);
}

bool TAVProbe::DecodePreviousKeyFrame(int AStreamIndex) {
  const int index = SelectDecodeStream(AStreamIndex);
  if (index < 0) return false;
  const int64_t duration = FrameDurationOf(index);
  const int64_t ref = FirstKnown({FPicture.PTS, FLastPTS, FFileHandle->duration});
  const int64_t refpos = FPicture.Position >= 0 ? FPicture.Position : FLastPos;
  for (int64_t g = 1;; ++g) {
    const int64_t back = g * duration;
    Seek(ref - back, {sfBackward});
    // Still at or behind the frame we started from: reach further back.
    if (ReaderPosition() >= refpos && refpos > 0 && back <= ref) continue;
    if (Decode(index)) {
      if (FPicture.PTS < ref || FPicture.PTS <= 0) return true;
      // The seek went to the start already; going further back finds nothing new.
      if (back > ref) break;
    } else if (back > ref) {
      break;
    }
  }
  ReportMessage(llError, "Could not seek to the previous key-frame. " + FLastErrMsg);
  return false;
}

bool TAVProbe::DecodePreviousFrame(int AStreamIndex) {
  const int index = SelectDecodeStream(AStreamIndex);
  if (index < 0) return false;
  const int64_t threshold = FirstKnown({FPicture.PTS, FLastPTS}) - 2 * FrameDurationOf(index);
  if (!DecodePreviousKeyFrame(index)) return false;
  while (FPicture.PTS <= threshold)
    if (!Decode(index)) return false;
  return true;
}

bool TAVProbe::CopyToBitmap(TBitmap& ABitmap) {
  if (!FPicture.Ready) {
    Report(llError, "picture not ready, please decode first");
    return false;
  }
  if (ConvertToBitmap(FRGBContext, FPicture.Picture, FPicture.PixFmt, FPicture.Height, FPicture.Width)) {
    ABitmap = *FRGBContext.Bitmap;
    return true;
  }
  ABitmap.SetSize(FPicture.Width, FPicture.Height);
  av_log(nullptr, AV_LOG_ERROR, "convert picture to bitmap failed\n");
  return false;
}

// A seek lands on a key frame; the frames after it are decoded up to the
// target, at most as many as a long key-frame interval holds.
bool TAVProbe::DecodeFrameAt(int64_t target, TSeekStart start) {
  constexpr int MaxFramesAfterSeek = 3000;
  const bool sought = start == TSeekStart::KeyFrameBefore ? Seek(target, {sfBackward}) || Seek(target, {})
                                                          : Seek(target, {}) || Seek(target, {sfBackward});
  if (!sought && !Seek(target, {sfAny})) return false;
  bool found = Decode(-1);
  for (int frame = 0; found && target > 0 && FPicture.PTS < target && frame < MaxFramesAfterSeek; ++frame)
    found = Decode(-1);
  return found;
}

}  // namespace vexmora
