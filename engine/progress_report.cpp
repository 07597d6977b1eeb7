// Progress reports: the report line and the progress event.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/transcode_run.h"
#include "medialib/logger.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// avio_size gives a negative error code when the output cannot tell its size; the 0 in the list
// then keeps the result from going below zero.
int64_t CurrentSize(AVFormatContext* output) {
  if (output->pb == nullptr) return 0;
  // What reached the file, or further where the muxer's buffer holds more.
  return std::max<int64_t>({avio_size(output->pb), avio_tell(output->pb), 0});
}

}  // namespace

void TRun::PrintReport(bool isLastReport, int fileIndex) {
  // The size is that of the first output file alone, while the loop below goes through the streams
  // of all outputs.
  const int64_t size = CurrentSize(T.Foutput_files[0]->ctx.get());
  std::string line;
  int frameNumber = -1;
  int fps = -1;
  float quality = -1.0f;
  // Starts above any real time so that the first positive stream time replaces it; the report
  // shows the stream that is least far along.
  double minimum = 1e10;
  bool videoSeen = false;

  for (const auto& pointer : FOst) {
    const TAVOutputStream& ost = *pointer;
    const AVCodecContext* enc = ost.enc;
    const float streamQuality = Quantiser(ost);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      // The first video stream with show_fps set supplies the frame count and rate; video streams
      // after it add just their quality to the line.
      if (videoSeen) {
        line += FormatText("q=%2.1f ", static_cast<double>(streamQuality));
      } else if (ost.show_fps == 1) {
        videoSeen = true;
        const double elapsed = static_cast<double>(av_gettime() - T.Ftimer_start) / 1000000.0;
        frameNumber = ost.frame_number;
        if (frameNumber < 1) return;  // nothing to show yet
        // Adding 0.5 rounds to the nearest whole rate: 249 frames in 10 s give 24.9, shown as 25.
        // During the first second the rate is reported as 0.
        fps = elapsed > 1 ? static_cast<int>(frameNumber / elapsed + 0.5) : 0;
        quality = streamQuality;
        line += FormatText("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, static_cast<double>(quality));
        if (isLastReport) line += "L";
        if (T.Fqp_hist) {
          const int qp = static_cast<int>(std::lrint(quality));
          // The range test keeps the quantiser inside the histogram. Each bin is then shown as one
          // hex digit of its logarithm: 7 hits give log2(8), printed as 3.
          if (qp >= 0 && qp < static_cast<int>(FQpHistogram.size())) ++FQpHistogram[static_cast<size_t>(qp)];
          for (int i = 0; i < 32; ++i)
            line += FormatText("%X", static_cast<int>(std::lrint(std::log2(FQpHistogram[static_cast<size_t>(i)] + 1))));
        }
      }
    }
    // In a join the streams of the inputs already done stand still where
    // their input ended; the input being converted tells how far it is.
    if (T.FJoinMode && ost.file_index != FSegment) continue;
    const double time = OutputTime(ost);
    if (time > 0 && time < minimum) minimum = time;
  }
  if (minimum < 0.01) minimum = 0.01;

  // Only the output is skipped here; the histogram above has already counted this call.
  if (!T.FOnProgress && T.Fverbose <= 0 && !isLastReport) return;
  // Bytes to kilobits per second: 1,000,000 bytes over 8 s give 1000. The floor of 0.01 s above
  // keeps the divisor from being tiny.
  const double bitRate = static_cast<double>(size) * 8 / minimum / 1000;
  line += FormatText("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", static_cast<double>(size) / 1024,
                 minimum, bitRate);
  if (T.Fnb_frames_dup != 0 || T.Fnb_frames_drop != 0) {
    line += FormatText(" dup=%d drop=%d", T.Fnb_frames_dup, T.Fnb_frames_drop);
    // With a listener the line is otherwise not logged, so it is logged once here and the flag
    // cleared until something sets it again.
    if (T.FShowDupOrDrop && T.Fverbose >= 0 && T.FOnProgress) {
      T.FShowDupOrDrop = false;
      TFFLogger::Instance().Log(&T, llVerbose, line);
    }
  }
  if (T.FOnProgress)
    T.FOnProgress(&T, fileIndex, frameNumber, fps, quality, static_cast<float>(bitRate), size,
                  static_cast<int64_t>(minimum * 1000000), T.FTotalOutputDuration);
  else if (T.Fverbose >= 0)
    TFFLogger::Instance().Log(&T, llVerbose, line);

  if (isLastReport && T.Fverbose >= 0) {
    // Overhead is what the file holds beyond the stream data and codec headers: 1050 bytes for
    // 1000 bytes of content is 5%. An empty total gives 0 instead of a division by zero.
    const double total = static_cast<double>(T.Fvideo_size + T.Faudio_size + T.Fextra_size);
    TFFLogger::Instance().Log(&T, llVerbose,
                              "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                              static_cast<double>(T.Fvideo_size) / 1024, static_cast<double>(T.Faudio_size) / 1024,
                              static_cast<double>(T.Fextra_size) / 1024,
                              total > 0 ? 100.0 * (static_cast<double>(size) - total) / total : 0.0);
  }
}

}  // namespace vexmora
