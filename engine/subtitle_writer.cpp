// Writing decoded subtitles through the subtitle encoder.
#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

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
    WritePacket(ost, packet.get());
  }
}

}  // namespace vexmora
