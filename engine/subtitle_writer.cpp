// Writing decoded subtitles through the subtitle encoder.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

namespace {

// A subtitle whose end is not known (a caption of a Flash Video text track)
// stays until the next one, at most this long.
constexpr int64_t LongestOpenSubtitle = 10 * AV_TIME_BASE;

}  // namespace

void TRun::DoSubtitleOut(TAVOutputStream& ost, AVSubtitle& subtitle, int64_t pts) {
  if (pts == AV_NOPTS_VALUE) {
    if (T.Fexit_on_error) throw FFmpegException("Subtitle packets must have a pts");
    TFFLogger::Instance().Log(&T, llError, "Subtitle packets must have a pts");
    return;
  }
  if (FSubtitleBuffer.empty()) FSubtitleBuffer.resize(1048576);
  const bool dvb = ost.enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
    const int64_t time = pts + av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    subtitle.pts = time;
    subtitle.end_display_time -= subtitle.start_display_time;
    subtitle.start_display_time = 0;
    const int size = avcodec_encode_subtitle(ost.enc, FSubtitleBuffer.data(),
                                             static_cast<int>(FSubtitleBuffer.size()), &subtitle);
    if (size < 0) throw FFmpegException("Subtitle encoding failed");
    TPacketPtr packet(av_packet_alloc());
    if (av_new_packet(packet.get(), size) < 0) throw FFmpegException("Subtitle encoding failed");
    std::memcpy(packet->data, FSubtitleBuffer.data(), static_cast<size_t>(size));
    packet->pts = av_rescale_q(time, AV_TIME_BASE_Q, ost.st->time_base);
    if (dvb)
      packet->pts += 90 * (pass == 0 ? subtitle.start_display_time : subtitle.end_display_time);
    packet->dts = packet->pts;
    packet->stream_index = ost.index;
    WriteHeldSubtitle(ost, packet->pts);
    if (subtitle.end_display_time > 0 && subtitle.end_display_time != UINT32_MAX) {
      packet->duration = av_rescale_q(subtitle.end_display_time, AVRational{1, 1000}, ost.st->time_base);
      WritePacket(ost, packet.get());
    } else {
      ost.held_subtitle = std::move(packet);
    }
  }
}

// Writes the held subtitle, shown until `until` (stream time base) or for
// the longest time an open subtitle stays.
void TRun::WriteHeldSubtitle(TAVOutputStream& ost, int64_t until) {
  if (!ost.held_subtitle) return;
  TPacketPtr packet = std::move(ost.held_subtitle);
  const int64_t longest = av_rescale_q(LongestOpenSubtitle, AV_TIME_BASE_Q, ost.st->time_base);
  packet->duration = until != AV_NOPTS_VALUE && until > packet->pts ? std::min(until - packet->pts, longest) : longest;
  WritePacket(ost, packet.get());
}

// At the end of the run the held subtitles stay to the end of the output.
void TRun::WriteHeldSubtitles() {
  double end = 0;
  for (const auto& ost : FOst) end = std::max(end, OutputTime(*ost));
  for (auto& ost : FOst) {
    if (!ost->held_subtitle) continue;
    WriteHeldSubtitle(*ost, av_rescale_q(std::llround(end * AV_TIME_BASE), AV_TIME_BASE_Q, ost->st->time_base));
  }
}

}  // namespace vexmora
