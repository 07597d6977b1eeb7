// Where the streams of an output start. Sound and pictures keep the distance
// they had in the input: the run's time line moves by less than a picture so
// that the first picture falls on the output's frame grid, and the video and
// audio outputs start each stream at its own time (or, in containers without
// start times, fill the front of the later one).
#include <cmath>
#include <cstring>

#include "engine/transcode_run.h"

namespace vexmora {

namespace {

// Containers that keep no start time per stream: every stream plays from the
// start of the file.
bool FormatStartsStreamsTogether(const AVOutputFormat* format) {
  for (const char* name : {"avi", "dv"})
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

}  // namespace

bool TRun::StartsTogether(const TAVOutputStream& ost) const {
  return FormatStartsStreamsTogether(T.Foutput_files[static_cast<size_t>(ost.file_index)]->ctx->oformat);
}

// Readers of such a container show the first picture of an encoder that
// reorders pictures (B-frames) only after its delay: the sound, filled in
// front, waits as long.
double TRun::PictureDelay(const TAVOutputStream& ost) const {
  for (const auto& video : FOst)
    if (video->file_index == ost.file_index && video->encoding_needed && video->enc->codec_type == AVMEDIA_TYPE_VIDEO)
      return video->enc->has_b_frames * av_q2d(video->enc->time_base);
  return 0;
}

// Where there is no sound, there is no distance to keep.
bool TRun::HasSound(int fileIndex) const {
  for (const auto& ost : FOst)
    if (ost->file_index == fileIndex && ost->enc->codec_type == AVMEDIA_TYPE_AUDIO) return true;
  return false;
}

// The output time (microseconds) of the first frame the stream will give: its
// start, or, with a clip, the first frame from the clip's start on.
std::optional<int64_t> TRun::FirstOutputTime(const TAVInputStream& ist) const {
  const AVStream* stream = ist.st;
  if (stream->start_time == AV_NOPTS_VALUE) return std::nullopt;
  int64_t first = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q) +
                  T.Finput_files_ts_offset[static_cast<size_t>(ist.file_index)];
  const int64_t keepFrom = KeepFrom(ist);
  if (first < keepFrom) {
    AVRational rate = stream->r_frame_rate.num > 0 ? stream->r_frame_rate : stream->avg_frame_rate;
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0) {
      const double period = 1e6 * rate.den / rate.num;
      first += std::llround(std::ceil((static_cast<double>(keepFrom - first) - 1) / period) * period);
    } else {
      first = keepFrom;
    }
  }
  return first - T.Fstart_time;
}

void TRun::AlignStreamStarts() {
  const TAVOutputStream* video = nullptr;
  for (const auto& ost : FOst) {
    if (T.FJoinMode && ost->file_index != 0) break;
    if (ost->encoding_needed && ost->enc->codec_type == AVMEDIA_TYPE_VIDEO && video == nullptr) video = ost.get();
  }
  // A joined first input without pictures starts with a filled picture.
  if (video == nullptr || video->source_index < 0 || !HasSound(video->file_index)) return;
  const std::optional<int64_t> videoStart = FirstOutputTime(*FIst[static_cast<size_t>(video->source_index)]);
  const double period = 1e6 * av_q2d(video->enc->time_base);
  if (!videoStart || period <= 0) return;
  const auto start = static_cast<double>(*videoStart);
  const int64_t shift = std::llround(std::ceil(start / period - 1e-6) * period - start);
  if (shift == 0) return;
  // Joined inputs follow each other; only the first starts the time line.
  const size_t files = T.FJoinMode ? 1 : T.Finput_files_ts_offset.size();
  for (size_t f = 0; f < files; ++f) T.Finput_files_ts_offset[f] += shift;
  FStartShift = shift;
}

}  // namespace vexmora
