// Writing encoded or copied packets through the stream's bitstream filters.
#include <algorithm>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"
#include "medialib/error_texts.h"

namespace vexmora {

namespace {

// Whether an H.264 access unit (with start codes, as encoders deliver them,
// or with 4-byte lengths) holds a slice of an IDR picture.
bool HoldsIdrPicture(const uint8_t* data, int size) {
  const bool startCodes = size >= 4 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || (data[2] == 0 && data[3] == 1));
  constexpr int IdrSlice = 5;
  if (startCodes) {
    for (int i = 0; i + 3 < size; ++i)
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == IdrSlice) return true;
    return false;
  }
  for (int at = 0; at + 4 < size;) {
    const int64_t length = int64_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    if ((data[at + 4] & 0x1F) == IdrSlice) return true;
    if (length <= 0 || length > size - at - 4) return false;
    at += 4 + static_cast<int>(length);
  }
  return false;
}

}  // namespace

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
  // Only an IDR picture is a place to start decoding with nothing before it.
  // libx264 also marks intra pictures that merely refer to nothing older,
  // and containers would list them as seek points.
  if (!audio && ost.enc->codec_id == AV_CODEC_ID_H264 && (packet->flags & AV_PKT_FLAG_KEY) != 0 &&
      !HoldsIdrPicture(packet->data, packet->size))
    packet->flags &= ~AV_PKT_FLAG_KEY;
  if (!audio) TakeEncoderStats(ost, *packet);
  if (!audio && ost.logfile != nullptr && stats != nullptr) std::fputs(stats, ost.logfile.get());
  if (!audio && !T.Fvstats_filename.empty()) WriteVideoStats(ost, packet->size);
  av_packet_rescale_ts(packet, ost.enc->time_base, ost.st->time_base);
  packet->stream_index = ost.index;
  WritePacket(ost, packet);
}

}  // namespace vexmora
