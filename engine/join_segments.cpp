// Joined inputs, one after another into one output: the end of each input,
// and the streams an input lacks (silence for an input without sound, a
// black picture for one without pictures), filled for its length.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/transcode_run.h"

namespace vexmora {

namespace {

bool SoundOrPictures(const TAVOutputStream& ost) {
  return ost.enc->codec_type == AVMEDIA_TYPE_AUDIO || ost.enc->codec_type == AVMEDIA_TYPE_VIDEO;
}

}  // namespace

// Where the input's own streams have reached in the output (seconds), sound
// waiting for a whole encoder frame included: the slowest of them while the
// input goes, so that a filled stream never runs ahead of them, the furthest
// at its end. None when the input has no sound and no pictures.
std::optional<double> TRun::SegmentReach(bool atEnd) const {
  std::optional<double> reach;
  const size_t first = static_cast<size_t>(FSegment * FSegmentSize);
  for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize) && i < FOst.size(); ++i) {
    const TAVOutputStream& ost = *FOst[i];
    if (ost.source_index < 0 || !SoundOrPictures(ost)) continue;
    double time = OutputTime(ost);
    if (ost.encoding_needed && ost.fifo)
      time += static_cast<double>(av_audio_fifo_size(ost.fifo.get())) / ost.enc->sample_rate;
    reach = !reach ? time : atEnd ? std::max(*reach, time) : std::min(*reach, time);
  }
  return reach;
}

void TRun::FillMissingStreams(bool atEnd) {
  const std::optional<double> reach = SegmentReach(atEnd);
  if (!reach) return;
  const double until = std::min(*reach, T.Frecording_time_f);
  const size_t first = static_cast<size_t>(FSegment * FSegmentSize);
  for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize) && i < FOst.size(); ++i) {
    TAVOutputStream& ost = *FOst[i];
    if (ost.source_index >= 0 || !ost.encoding_needed) continue;
    if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO) FillSilence(ost, until);
    if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO) FillPictures(ost, until);
  }
}

// The encoders are shared by all inputs; the current input's streams hold
// what waits for them.
void TRun::FlushSegmentEncoders() {
  const size_t first = static_cast<size_t>(FSegment * FSegmentSize);
  for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize) && i < FOst.size(); ++i)
    if (FOst[i]->encoding_needed) FlushEncoder(*FOst[i]);
}

// End of one joined input: drain its decoders into the shared encoders, fill
// what it lacks up to its end and carry the clocks over to the next input.
// The encoders stay open across the inputs: a reopened encoder would start
// again with its own delay, and the output's timestamps would run backwards
// at every joint.
void TRun::SwitchJoinSegment(int fileIndex, bool& stop) {
  const bool last = fileIndex + 1 >= T.Fnb_input_files;
  const TAVInputFile& file = FFiles[static_cast<size_t>(fileIndex)];
  for (int i = file.ist_index; i < file.ist_index + file.nb_streams; ++i) {
    TAVInputStream& ist = *FIst[static_cast<size_t>(i)];
    if (!ist.decoding_needed) continue;
    ProcessPacket(ist, i, nullptr, false);
    avcodec_flush_buffers(ist.dec.get());
    ist.decoder_flushed = 1;
  }
  FillMissingStreams(true);
  if (last) {
    FlushSegmentEncoders();
    FJoinEnded = true;
  }
  // The clocks carried over include the last packets written.
  WriteWorkersPackets(true);
  const size_t first = static_cast<size_t>(fileIndex * FSegmentSize);
  for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize); ++i) {
    for (size_t later = i + static_cast<size_t>(FSegmentSize); later < FOst.size();
         later += static_cast<size_t>(FSegmentSize)) {
      FOst[later]->sync_opts = FOst[i]->sync_opts;
      FOst[later]->frame_number = FOst[i]->frame_number;
      FOst[later]->last_pts = FOst[i]->last_pts;
      FOst[later]->last_dts = FOst[i]->last_dts;
    }
  }
  if (last) {
    stop = true;
    return;
  }
  double outputMax = 0;
  for (size_t i = first; i < first + static_cast<size_t>(FSegmentSize); ++i) {
    outputMax = std::max(outputMax, OutputTime(*FOst[i]));
    FOst[i]->show_fps = 0;
    // Samples waiting for a whole encoder frame go on with the next input.
    std::swap(FOst[i + static_cast<size_t>(FSegmentSize)]->fifo, FOst[i]->fifo);
  }
  T.Finput_files_ts_offset[static_cast<size_t>(fileIndex + 1)] += std::llround(outputMax * 1000000);
  FSegment = fileIndex + 1;
}

}  // namespace vexmora
