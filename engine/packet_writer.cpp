// Writing encoded or copied packets through the stream's bitstream filters.
#include <algorithm>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"
#include "medialib/media_utils.h"

namespace vexmora {

void TRun::WritePacket(TAVOutputStream& ost, AVPacket* packet) {
  for (const TBitstreamFilterPtr& owned : ost.setup->bsf_contexts) {
    AVBSFContext* filter = owned.get();
    int result = av_bsf_send_packet(filter, packet);
    if (result >= 0) result = av_bsf_receive_packet(filter, packet);
    if (result < 0) {
      const std::string what = std::string(filter->filter->name) + " failed for stream " +
                               std::to_string(ost.index) + ", codec " +
                               (ost.encoding_needed ? avcodec_get_name(ost.enc->codec_id) : "copy");
      const std::string message = OpenErrorText(result, what);
      if (T.Fexit_on_error) throw FFmpegException(message);
      TFFLogger::Instance().Log(&T, llError, message);
      if (result == AVERROR(EAGAIN)) return;  // the filter keeps the packet for later
    }
  }
  // Damaged inputs can make a stream's times run backwards; the muxer would
  // refuse such a packet and end the whole run, so it is moved just behind the
  // packet before it.
  if (packet->dts != AV_NOPTS_VALUE && ost.last_dts != AV_NOPTS_VALUE && packet->dts <= ost.last_dts) {
    const int64_t shift = ost.last_dts + 1 - packet->dts;
    TFFLogger::Instance().Log(&T, llWarning, "Non-monotonic timestamps on output stream #%d.%d, moved by %lld",
                              ost.file_index, ost.index, static_cast<long long>(shift));
    packet->dts += shift;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
  }
  if (packet->dts != AV_NOPTS_VALUE) ost.last_dts = packet->dts;
  if (packet->pts != AV_NOPTS_VALUE || packet->dts != AV_NOPTS_VALUE) {
    const int64_t end = (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) + packet->duration;
    if (ost.last_pts == AV_NOPTS_VALUE || end > ost.last_pts) ost.last_pts = end;
  }
  TOutputContainer& output = *T.Foutput_files[static_cast<size_t>(ost.file_index)];
  int written = av_interleaved_write_frame(output.ctx.get(), packet);
  // Muxers do not all look at the byte output's state: a full disk would
  // otherwise only show at the trailer, after the whole input was encoded.
  if (written >= 0 && output.ctx->pb != nullptr) written = std::min(output.ctx->pb->error, 0);
  if (written < 0) throw FFmpegException(WriteErrorText(written, "av_interleaved_write_frame()"));
  ++output.packets_written;
}

// Under bit-rate control the quality and the picture type are the encoder's
// choice; it tells them with each packet.
void TRun::TakeEncoderStats(TAVOutputStream& ost, const AVPacket& packet) {
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  if (stats == nullptr || size < 5) return;
  // A little-endian 32-bit quality, then the picture type.
  ost.quality = static_cast<int>(static_cast<uint32_t>(stats[0]) | static_cast<uint32_t>(stats[1]) << 8 |
                                 static_cast<uint32_t>(stats[2]) << 16 | static_cast<uint32_t>(stats[3]) << 24);
  ost.pict_type = static_cast<AVPictureType>(stats[4]);
}

// Takes every packet the encoder has ready and writes it.
void TRun::ReceiveAndWrite(TAVOutputStream& ost) {
  TPacketPtr packet(av_packet_alloc());
  for (;;) {
    const int result = avcodec_receive_packet(ost.enc, packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0)
      throw FFmpegException(ost.enc->codec_type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed"
                                                                       : "Video encoding failed");
    WriteEncodedPacket(ost, packet.get(), ost.enc->stats_out);
    av_packet_unref(packet.get());
  }
}

void TRun::WriteEncodedPacket(TAVOutputStream& ost, AVPacket* packet, const char* stats) {
  const bool audio = ost.enc->codec_type == AVMEDIA_TYPE_AUDIO;
  (audio ? T.Faudio_size : T.Fvideo_size) += packet->size;
  if (audio) packet->flags |= AV_PKT_FLAG_KEY;
  if (!audio) TakeEncoderStats(ost, *packet);
  if (!audio && ost.logfile != nullptr && stats != nullptr) std::fputs(stats, ost.logfile.get());
  if (!audio && !T.Fvstats_filename.empty()) WriteVideoStats(ost, packet->size);
  av_packet_rescale_ts(packet, ost.enc->time_base, ost.st->time_base);
  packet->stream_index = ost.index;
  WritePacket(ost, packet);
}

}  // namespace vexmora
