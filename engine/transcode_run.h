#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_task.h"
#include "engine/encoder_pipeline.h"
#include "engine/run_structures.h"

namespace vexmora {

// One run of a task: the run structures and the steps from set-up through the
// packet loop to the trailers. Split over files by stage: run_setup.cpp,
// output_headers.cpp, stream_starts.cpp, video_filter_graph.cpp,
// transcode_loop.cpp, join_segments.cpp, decode_stage.cpp, packet_writer.cpp,
// encoding.cpp (with
// encoder_pipeline.cpp), audio_path.cpp, video_path.cpp, subtitle_writer.cpp,
// progress_report.cpp.
class TRun {
 public:
  explicit TRun(TCustomFFmpeg& task);
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // Converts from start to end; raises FFmpegException on a fatal error.
  void Transcode();

 private:
  // Set-up (run_setup.cpp).
  void BuildInputTables();
  void CountOutputStreams();
  void CheckStreamMaps();
  void CreateOutputStreams();
  void MapOutputStreams();
  TAVInputStream* FindSourceStream(const TAVOutputStream& ost, int outputEntry);
  void PrepareStreams();
  void PrepareCopy(TAVOutputStream& ost, TAVInputStream& ist);
  void PrepareAudioEncoding(TAVOutputStream& ost, TAVInputStream& ist);
  void PrepareVideoEncoding(TAVOutputStream& ost, TAVInputStream& ist);
  void PrepareFilterGraph(TAVOutputStream& ost, TAVInputStream& ist);
  static bool TwoPass(const TAVOutputStream& ost);
  std::string PassLogName(const TAVOutputStream& ost) const;
  void PrepareTwoPass(TAVOutputStream& ost);
  void OpenEncoders();
  void OpenEncoder(TAVOutputStream& ost);
  void TakeSubtitleHeader(TAVOutputStream& ost);
  void OpenDecoders();
  void InitBitstreamFilters();
  void LogMapping();
  [[noreturn]] void FailWithDescriptions(const std::string& message);
  void DumpOutputs();

  // Metadata and headers (output_headers.cpp).
  void ApplyMetadataMaps();
  void CarryDescriptiveTags();
  void WriteHeaders();

  // Where the streams start (stream_starts.cpp).
  void AlignStreamStarts();
  std::optional<int64_t> FirstOutputTime(const TAVInputStream& ist) const;
  bool StartsTogether(const TAVOutputStream& ost) const;
  bool HasSound(int fileIndex) const;
  double PictureDelay(const TAVOutputStream& ost) const;

  // Video filter graph (video_filter_graph.cpp), built for the size, pixel
  // format and aspect of `geometry`.
  bool BuildFilterGraph(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame& geometry);
  void OpenFilterGraph(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame& geometry);
  // The picture's size and the crop, pad and filters that made it, for a
  // message that says which setting the encoder or the filters refused.
  std::string PictureSettingsText(const TAVOutputStream& ost) const;
  void RebuildFilterGraph(TAVInputStream& ist, int istIndex, const AVFrame& picture);

  // Main loop (transcode_loop.cpp).
  bool ChooseInput(int& fileIndex, double& outputMin, double& outputMax);
  bool ReachedLimits(double outputMin, double outputMax);
  void HandleEndOfInput(int fileIndex, bool& stop);
  void CheckInputWhole(int fileIndex) const;
  void FixTimestamps(AVPacket& packet, TAVInputStream& ist, int fileIndex);
  void DropImpossibleTimes(AVPacket& packet, const TAVInputStream& ist, const AVFormatContext* input);
  void DrainDecoders();
  void WriteTrailers();
  void CloseOutputFiles();
  void CloseCodecs();
  double OutputTime(const TAVOutputStream& ost) const;

  // Joined inputs (join_segments.cpp).
  void SwitchJoinSegment(int fileIndex, bool& stop);
  std::optional<double> SegmentReach(bool atEnd) const;
  // Brings the streams the current input lacks up to where its own streams
  // are (to its end with `atEnd`).
  void FillMissingStreams(bool atEnd);
  void FlushSegmentEncoders();

  // Packet stage (decode_stage.cpp).
  // Without a packet the decoder is drained; `flushEncoders` then drains the
  // encoders it feeds too.
  int ProcessPacket(TAVInputStream& ist, int istIndex, const AVPacket* packet, bool flushEncoders);
  // Sends the packet (none: drain) to the stream's decoder and hands every
  // frame it has ready to `handle`; a negative error code when the decoder
  // refused the packet.
  using TFrameHandler = void (TRun::*)(TAVInputStream&, int, AVFrame*);
  int Decode(TAVInputStream& ist, int istIndex, const AVPacket* packet, TFrameHandler handle);
  int DecodeSubtitle(TAVInputStream& ist, int istIndex, const AVPacket* packet);
  void HandleDecodedAudio(TAVInputStream& ist, int istIndex, AVFrame* frame);
  void HandleDecodedVideo(TAVInputStream& ist, int istIndex, AVFrame* frame);
  void CopyPacket(TAVInputStream& ist, int istIndex, const AVPacket& packet);
  void FlushEncoders(int istIndex);
  void FlushEncoder(TAVOutputStream& ost);
  int64_t KeepFrom(const TAVInputStream& ist) const;
  void ApplyVolume(AVFrame* frame) const;
  void EmulateRate(const TAVInputStream& ist) const;

  // Packet writing (packet_writer.cpp).
  void WritePacket(TAVOutputStream& ost, AVPacket* packet);
  void ReceiveAndWrite(TAVOutputStream& ost);
  // An encoder's packet with its two-pass statistics (null when none).
  void WriteEncodedPacket(TAVOutputStream& ost, AVPacket* packet, const char* stats);
  void TakeEncoderStats(TAVOutputStream& ost, const AVPacket& packet);

  // Encoding (encoding.cpp): in this thread, or by a worker per encoder
  // when the task has more than one processor's share, from the start or
  // from when a larger share is offered.
  void StartEncoderWorkers();
  void TakeOfferedThreads();
  // Hands a frame to the stream's encoder and writes what it finished;
  // without a frame the encoder is drained and all its packets written.
  void Encode(TAVOutputStream& ost, TFramePtr frame);
  // Writes the packets the workers finished; with `all`, after waiting for
  // every frame sent to them.
  void WriteWorkersPackets(bool all);
  void WriteFinishedPackets(TEncoderWorker& worker, bool all);

  // Audio (audio_path.cpp) and video (video_path.cpp) outputs.
  void DoAudioOut(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* decoded);
  void SetUpAudioConversion(TAVOutputStream& ost, const TAVInputStream& ist, const AVFrame* decoded);
  TSampleArrayPtr ConvertSamples(TAVOutputStream& ost, const uint8_t* const* input, int inputCount,
                                 int& count);
  void EncodeAudioFrames(TAVOutputStream& ost, bool flush);
  void FillSilence(TAVOutputStream& ost, double until);
  void DoVideoOut(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* picture);
  AVFrame* FinalPicture(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* picture);
  AVFrame* ScaleAndPad(TAVOutputStream& ost, AVFrame* picture, bool fromGraph);
  void AllocateTempPicture(TAVOutputStream& ost, const char* failure);
  void RescaleCropBands(TAVOutputStream& ost, int width, int height);
  void SetPads(TAVOutputStream& ost, int width, int height, AVRational pixelShape);
  // Logs the size change of a stream's pictures and returns the log line.
  std::string SizeChangeText(const TAVInputStream& ist, const AVFrame& picture);
  // `ist` is null for a filled picture.
  void EncodeVideoFrame(TAVOutputStream& ost, const TAVInputStream* ist, const AVFrame* picture);
  void FillPictures(TAVOutputStream& ost, double until);
  void WriteVideoStats(TAVOutputStream& ost, int frameSize);
  // The quality of the stream's last picture as a quantiser, -1 for a copy.
  static float Quantiser(const TAVOutputStream& ost);

  // Subtitles (subtitle_writer.cpp).
  void DoSubtitleOut(TAVOutputStream& ost, AVSubtitle& subtitle, int64_t pts);
  void WriteHeldSubtitle(TAVOutputStream& ost, int64_t until);
  void WriteHeldSubtitles();

  // Progress (progress_report.cpp).
  void PrintReport(bool isLastReport, int fileIndex);

  TCustomFFmpeg& T;
  std::vector<TAVInputFile> FFiles;
  std::vector<std::unique_ptr<TAVInputStream>> FIst;
  std::vector<std::unique_ptr<TAVOutputStream>> FOst;
  std::array<bool, MAX_FILES> FNoPacket{};
  int FNoPacketCount = 0;
  int FSegmentSize = 0;  // streams of the first output entry
  int FSegment = 0;      // the input being converted (join) or read last
  int64_t FLastReportTime = 0;
  TFramePtr FFrame;
  TFramePtr FFiltered;
  std::vector<uint8_t> FSubtitleBuffer;
  std::array<int, 52> FQpHistogram{};
  std::optional<int> FOfferTaken;  // the latest offer of more threads seen
  // How far the inputs' times were moved to put the first picture on the
  // output's frame grid (microseconds); a start given for the output keeps
  // its place in the inputs.
  int64_t FStartShift = 0;
  bool FJoinEnded = false;  // the last joined input came to its end
  // By encoder; empty when encoding runs in this thread. Last: the workers
  // stop before anything they use goes.
  std::map<const AVCodecContext*, std::unique_ptr<TEncoderWorker>> FEncoderWorkers;
};

}  // namespace vexmora
