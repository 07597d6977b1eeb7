// The main loop of a run: choosing the input, reading, timestamp fixing,
// join segments, draining and trailers.
#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/stream_descriptions.h"
#include "medialib/unicode_io.h"

namespace vexmora {

void TRun::Transcode() {
  BuildInputTables();
  CountOutputStreams();
  CheckStreamMaps();
  CreateOutputStreams();
  MapOutputStreams();
  PrepareStreams();
  OpenEncoders();
  OpenDecoders();
  AlignStreamStarts();
  InitBitstreamFilters();
  ApplyMetadataMaps();
  CarryDescriptiveTags();
  WriteHeaders();
  LogMapping();
  if (T.EncodesOnWorkers()) StartEncoderWorkers();

  T.Ftimer_start = av_gettime();
  FLastReportTime = T.Ftimer_start;
  FSegment = 0;
  FNoPacket.fill(false);
  FNoPacketCount = 0;

  TPacketPtr packet(av_packet_alloc());
  while (!T.FBroken) {
    T.WaitWhilePaused();
    if (T.FBroken) break;
    TakeOfferedThreads();
    int fileIndex = -1;
    double outputMin = 1e10;
    double outputMax = -1e10;
    if (!ChooseInput(fileIndex, outputMin, outputMax)) {
      if (T.FJoinMode || FNoPacketCount == 0) break;
      FNoPacket.fill(false);
      FNoPacketCount = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (ReachedLimits(outputMin, outputMax)) break;

    AVFormatContext* input = T.Finput_files[static_cast<size_t>(fileIndex)].get();
    const int read = av_read_frame(input, packet.get());
    if (read == AVERROR(EAGAIN)) {
      FNoPacket[static_cast<size_t>(fileIndex)] = true;
      ++FNoPacketCount;
      continue;
    }
    if (read < 0) {
      CheckInputWhole(fileIndex);
      FFiles[static_cast<size_t>(fileIndex)].eof_reached = 1;
      bool stop = false;
      HandleEndOfInput(fileIndex, stop);
      if (stop) break;
      continue;
    }
    FNoPacket.fill(false);
    FNoPacketCount = 0;
    if (T.Fdo_pkt_dump) av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet.get(), T.Fdo_hex_dump,
                                         input->streams[packet->stream_index]);

    const TAVInputFile& file = FFiles[static_cast<size_t>(fileIndex)];
    if (packet->stream_index < file.nb_streams) {
      const int istIndex = file.ist_index + packet->stream_index;
      TAVInputStream& ist = *FIst[static_cast<size_t>(istIndex)];
      if (ist.discard == 0) {
        FixTimestamps(*packet, ist, fileIndex);
        if (ProcessPacket(ist, istIndex, packet.get(), false) < 0) {
          const std::string message = "Error while decoding stream #" + std::to_string(ist.file_index) +
                                      "." + std::to_string(ist.index) + " (" +
                                      MediaTypeName(ist.st->codecpar->codec_type) + ")";
          if (T.Fexit_on_error) throw FFmpegException(message);
          if (T.Fverbose >= 0) TFFLogger::Instance().Log(&T, llVerbose, message);
          av_packet_unref(packet.get());
          continue;
        }
        if (T.FJoinMode) FillMissingStreams(false);
      }
    }
    av_packet_unref(packet.get());
    if (!T.FJoinMode) FSegment = fileIndex;
    const int64_t now = av_gettime();
    if (now - FLastReportTime > T.ReportInterval) {
      FLastReportTime = now;
      PrintReport(false, FSegment);
    }
  }

  DrainDecoders();
  WriteWorkersPackets(true);
  WriteHeldSubtitles();
  WriteTrailers();
  PrintReport(true, -1);  // the files are complete, and still open to tell their size
  CloseOutputFiles();
  CloseCodecs();
  // A damaged input can decode to nothing at all; an output of headers alone
  // is no conversion.
  const bool nothingWritten = std::all_of(T.Foutput_containers.begin(), T.Foutput_containers.end(),
                                          [](const auto& output) { return output->packets_written == 0; });
  if (!T.FBroken && nothingWritten) {
    for (auto& output : T.Foutput_containers) output->remove_file = true;
    throw FFmpegException("Nothing was converted: the input gave no frame that could be decoded");
  }
  T.FFinished = !T.FBroken;
}

// Output time of a stream in seconds: what was handed to the encoder for
// encoded streams, the end of the last packet for copied ones.
double TRun::OutputTime(const TAVOutputStream& ost) const {
  if (ost.encoding_needed && ost.enc->codec_type != AVMEDIA_TYPE_SUBTITLE)
    return static_cast<double>(ost.sync_opts) * av_q2d(ost.enc->time_base);
  if (ost.last_pts == AV_NOPTS_VALUE) return 0.0;
  return static_cast<double>(ost.last_pts) * av_q2d(ost.st->time_base);
}

bool TRun::ChooseInput(int& fileIndex, double& outputMin, double& outputMax) {
  double inputMin = 1e10;
  fileIndex = -1;
  if (T.FJoinMode) {
    const size_t first = static_cast<size_t>(FSegment * FSegmentSize);
    for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize) && i < FOst.size(); ++i) {
      const TAVOutputStream& ost = *FOst[i];
      const double time = OutputTime(ost);
      outputMin = std::min(outputMin, time);
      outputMax = std::max(outputMax, time);
      if (ost.frame_number >= T.Fmax_frames[static_cast<size_t>(ost.enc->codec_type)]) return false;
    }
    fileIndex = FSegment;
    return true;
  }
  for (const auto& pointer : FOst) {
    const TAVOutputStream& ost = *pointer;
    const TAVInputStream& ist = *FIst[static_cast<size_t>(ost.source_index)];
    const int file = ist.file_index;
    if (FNoPacket[static_cast<size_t>(file)]) continue;
    const double outputTime = OutputTime(ost);
    outputMax = std::max(outputMax, outputTime);
    if (FFiles[static_cast<size_t>(file)].eof_reached == 0) {
      const double inputTime = static_cast<double>(ist.pts);
      if (inputTime < inputMin) {
        inputMin = inputTime;
        if (T.Finput_sync) fileIndex = file;
      }
      if (outputTime < outputMin) {
        outputMin = outputTime;
        if (!T.Finput_sync) fileIndex = file;
      }
    }
    if (ost.frame_number >= T.Fmax_frames[static_cast<size_t>(ost.enc->codec_type)]) {
      fileIndex = -1;
      return false;
    }
  }
  return fileIndex >= 0;
}

bool TRun::ReachedLimits(double outputMin, double outputMax) {
  const double reference = T.FMaxRecordingTime ? outputMax : outputMin;
  if (reference >= T.Frecording_time_f) return true;
  if (T.Flimit_filesize != 0) {
    AVIOContext* io = T.Foutput_files[0]->ctx->pb;
    if (io != nullptr && avio_tell(io) > T.Flimit_filesize) return true;
  }
  return false;
}

// An input that has shrunk since the run began ended before its end: what
// was converted is not the whole file (one cut short while it is converted,
// a download started again), and the task says so rather than succeed.
void TRun::CheckInputWhole(int fileIndex) const {
  AVFormatContext* input = T.Finput_files[static_cast<size_t>(fileIndex)].get();
  const int64_t before = FFiles[static_cast<size_t>(fileIndex)].size_at_start;
  const int64_t now = input->pb != nullptr ? avio_size(input->pb) : -1;
  if (before <= 0 || now < 0 || now >= before) return;
  throw FFmpegException(std::string(input->url) + ": the input ended early: it shrank from " +
                        std::to_string(before) + " to " + std::to_string(now) + " bytes while it was converted");
}

void TRun::HandleEndOfInput(int fileIndex, bool& stop) {
  if (!T.FJoinMode) {
    stop = T.Fopt_shortest;
    return;
  }
  SwitchJoinSegment(fileIndex, stop);
}

// A damaged tag can claim a time hours away from the rest of its file. Formats
// that do not declare jumps have no real ones: such a time is dropped, and the
// packet takes the time its stream predicts, as one without a time would.
void TRun::DropImpossibleTimes(AVPacket& packet, const TAVInputStream& ist, const AVFormatContext* input) {
  if ((input->iformat->flags & AVFMT_TS_DISCONT) != 0 || input->duration <= 0 || !IsPlausibleDuration(input->duration))
    return;
  const int64_t time = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
  if (time == AV_NOPTS_VALUE) return;
  const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
  const int64_t margin = static_cast<int64_t>(T.Fdts_delta_threshold * 1000000);
  const int64_t microseconds = av_rescale_q(time, ist.st->time_base, AV_TIME_BASE_Q);
  if (microseconds >= start - margin && microseconds <= start + input->duration + margin) return;
  if (T.Fverbose >= 0)
    TFFLogger::Instance().Log(&T, llVerbose, "Time %s of a packet of stream #%d.%d lies outside its file, ignored",
                              DurationToText(microseconds).c_str(), ist.file_index, ist.index);
  packet.dts = packet.pts = AV_NOPTS_VALUE;
}

void TRun::FixTimestamps(AVPacket& packet, TAVInputStream& ist, int fileIndex) {
  const AVRational timeBase = ist.st->time_base;
  DropImpossibleTimes(packet, ist, T.Finput_files[static_cast<size_t>(fileIndex)].get());
  int64_t& offset = T.Finput_files_ts_offset[static_cast<size_t>(fileIndex)];
  const int64_t shift = av_rescale_q(offset, AV_TIME_BASE_Q, timeBase);
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += shift;
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += shift;
  if (ist.index < MAX_STREAMS) {
    const double scale = T.Finput_files_ts_scale[static_cast<size_t>(fileIndex)][static_cast<size_t>(ist.index)];
    if (scale != 0) {
      if (packet.dts != AV_NOPTS_VALUE) packet.dts = std::llround(static_cast<double>(packet.dts) * scale);
      if (packet.pts != AV_NOPTS_VALUE) packet.pts = std::llround(static_cast<double>(packet.pts) * scale);
    }
  }
  AVFormatContext* input = T.Finput_files[static_cast<size_t>(fileIndex)].get();
  if (packet.dts == AV_NOPTS_VALUE || ist.next_pts == AV_NOPTS_VALUE ||
      (input->iformat->flags & AVFMT_TS_DISCONT) == 0 || T.Fcopy_ts)
    return;
  const int64_t dts = av_rescale_q(packet.dts, timeBase, AV_TIME_BASE_Q);
  const int64_t delta = dts - ist.next_pts;
  if (std::llabs(delta) > static_cast<int64_t>(T.Fdts_delta_threshold * 1000000) || dts + 1 < ist.pts) {
    offset -= delta;
    if (T.Fverbose >= 3)
      TFFLogger::Instance().Log(&T, llVerbose, "timestamp discontinuity %lld, new offset= %lld",
                                static_cast<long long>(delta), static_cast<long long>(offset));
    const int64_t correction = av_rescale_q(delta, AV_TIME_BASE_Q, timeBase);
    packet.dts -= correction;
    if (packet.pts != AV_NOPTS_VALUE) packet.pts -= correction;
  }
}

// A join that ends inside an input (stopped, or at a limit) ends it as the
// input's own end would, with its filled streams caught up.
void TRun::DrainDecoders() {
  for (size_t i = 0; i < FIst.size(); ++i) {
    TAVInputStream& ist = *FIst[i];
    if (ist.decoding_needed && !ist.decoder_flushed)
      ProcessPacket(ist, static_cast<int>(i), nullptr, !T.FJoinMode);
  }
  if (T.FJoinMode && !FJoinEnded) {
    FillMissingStreams(true);
    FlushSegmentEncoders();
  }
}

// The index and the last buffered data reach the file here: a failure means
// a broken output, however well the packets went.
void TRun::WriteTrailers() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    if (T.FJoinMode && i > 0) break;
    TOutputContainer& output = *T.Foutput_files[static_cast<size_t>(i)];
    const int written = av_write_trailer(output.ctx.get());
    if (written < 0) throw FFmpegException(WriteErrorText(written, "av_write_trailer()"));
  }
}

// Closing writes what the file's buffer still holds: a failure here breaks
// the output too.
void TRun::CloseOutputFiles() {
  for (int i = 0; i < T.Fnb_output_files; ++i) {
    if (T.FJoinMode && i > 0) break;
    TOutputContainer& output = *T.Foutput_files[static_cast<size_t>(i)];
    if (!output.opened_file) continue;
    const int closed = CloseOutputFile(output.ctx.get());
    if (closed < 0)
      throw FFmpegException(WriteErrorText(closed, "Closing output file #" + std::to_string(i)));
  }
}

void TRun::CloseCodecs() {
  for (auto& ist : FIst) ist->dec.reset();
}

}  // namespace vexmora
