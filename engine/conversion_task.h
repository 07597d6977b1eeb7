#pragma once

#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/ff_options.h"
#include "engine/run_structures.h"
#include "engine/task_settings.h"
#include "medialib/ffmpeg.h"
#include "platform/worker_thread.h"

namespace vexmora {

// Frame-hook modules are attached by the component; the engine hands it the
// split arguments of a "vhook" option and learns whether the hook was added.
using TAddVideoHook = std::function<bool(const std::vector<std::string>& arguments)>;

class TCustomFFmpeg;

// Progress of a run: file index, frame number, fps, quality, bit rate (kbit/s),
// current size (bytes), current and total duration (microseconds).
using TProgressEvent =
    std::function<void(TCustomFFmpeg* Sender, int AFileIndex, int AFrameNumber, int AFPS,
                       float AQuality, float ABitRate, int64_t ACurrentSize,
                       int64_t ACurrentDuration, int64_t ATotalDuration)>;
using TNotifyEvent = std::function<void(TCustomFFmpeg* Sender)>;

// Worker priorities, mapped to nice values of the worker thread.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal };

// One conversion task: its inputs, its output and the settings that say how
// the inputs become the output. The settings behave like a transcoder's
// argument list read from left to right: adding an input consumes the
// input-side settings, adding an output the output-side ones.
class TCustomFFmpeg : public TTaskSettings {
 public:
  TCustomFFmpeg();
  virtual ~TCustomFFmpeg();
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Frees what a previous task left and restores every default.
  void ResetTask();

  // Opens an input; false with the reason in LastErrMsg().
  bool AddInputFile(const std::string& fileName);
  // Creates the output; the number of output entries, or -1 with the reason
  // in LastErrMsg().
  int AddOutputFile(const std::string& fileName, bool AJoin = false);

  // Runs the task: in a worker thread (returns true when one was started) or
  // to its end in the calling thread.
  bool StartConvert(bool AUseThread, TThreadPriority APriority = tpNormal);
  void Stop(bool AWaitFor);
  void Cancel(bool AWaitFor);
  void Pause();
  void Resume();

  const std::string& LastErrMsg() const { return FLastErrMsg; }
  bool Finished() const { return FFinished; }
  bool FatalException() const { return FFatalException; }
  const std::string& FatalMessage() const { return FFatalMessage; }
  bool Converting() const { return FConverting; }
  bool Terminated() const { return FTerminated; }
  int nb_input_files() const { return Fnb_input_files; }
  int nb_output_files() const { return Fnb_output_files; }
  AVFormatContext* InputFile(int index) const { return Finput_files.at(static_cast<size_t>(index)).get(); }

  TProgressEvent FOnProgress;
  TNotifyEvent FOnTerminate;

  // Setting operations.
  void SetFormat(const std::string& name);
  void SetVerbose(int value) { Fverbose = value; }
  void SetFrameRate(const std::string& rate);
  void SetFrameSize(const std::string& size);
  void SetAspectRatio(const std::string& aspect);
  void SetPixelFormat(const std::string& name);
  void SetAudioSampleFormat(const std::string& name);
  void SetCropTop(int value);
  void SetCropBottom(int value);
  void SetCropLeft(int value);
  void SetCropRight(int value);
  void SetPadTop(int value);
  void SetPadBottom(int value);
  void SetPadLeft(int value);
  void SetPadRight(int value);
  void SetPadColor(int color);
  void SetQScale(float value);
  void SetAudioSampleRate(int value);
  void SetAudioChannels(int value);
  void SetVideoCodec(const std::string& name);
  void SetAudioCodec(const std::string& name);
  void SetSubtitleCodec(const std::string& name);
  void SetVideoTag(const std::string& tag);
  void SetAudioTag(const std::string& tag);
  void SetSubtitleTag(const std::string& tag);
  void SetVideoFilters(const std::string& filters);
  void SetVideoStandard(const std::string& standard) { Fvideo_standard = standard; }
  void SetRecordingTime(int64_t microseconds);
  void SetStartTime(int64_t microseconds);
  void SetProgramId(int value);
  void SetAudioVolume(int value);
  void SetAudioSyncMethod(int value) { Faudio_sync_method = value; }
  void SetVideoSyncMethod(int value) { Fvideo_sync_method = value; }
  void SetMuxMaxDelay(float seconds);
  void SetMuxPreload(float seconds);
  void SetPass(int value);
  bool SetLibraryOption(const std::string& name, const std::string& value);
  bool SetLibraryOptionInt(const std::string& name, int value);
  bool SetBitrate(const std::string& name, const std::string& value);
  void AddMetadata(const std::string& key, const std::string& value);
  void AddMetadata(const std::string& keyAndValue);
  void SetPostHooks(TPostHooks hooks);
  TPostHooks PostHooks() const;

  // Serialises preview production of all tasks and changes of their
  // post-hook sets.
  static std::recursive_mutex& PostHookLock();

  // Text options, target and encoder presets.
  void SetOption(const std::string& name, const std::string& value);
  void SetTarget(const std::string& type, const std::string& norm, const std::string& defaultNorm);
  void ApplyPreset(const std::string& optionName, const std::string& preset);
  void AddStreamMap(const std::string& value);
  void AddMetaDataMap(const std::string& value);
  void SetInputTimestampScale(const std::string& value);
  void SetIntraMatrix(const std::string& value);
  void SetInterMatrix(const std::string& value);
  void AddVideoHook(const std::string& value);
  void AddBitstreamFilter(const std::string& optionName, const std::string& value);
  void SetVideoStatsFile(const std::string& optionName, const std::string& value);

  // Adds one more stream of the type to the last output ("newvideo" etc.).
  virtual void AddNewOutputStream(AVMediaType type);

  // The library options recorded for this task; none before `ResetTask`.
  TFFOptions* Options() const { return FOptions.get(); }
  TEncoderNames EncoderNames() const;

  // The task's own codec thread count: a recorded "threads" library option,
  // or a thread count other than the default one.
  std::optional<int> OwnCodecThreads() const;
  // Threads the codec opens with in this run (codec_threads.cpp).
  int EncoderThreads(const AVCodec* codec) const;
  int DecoderThreads(const AVCodec* codec) const;
  // Whether this run's encoders work on threads of their own: with the
  // granted share, or with another share.
  bool EncodesOnWorkers() const;
  bool EncodesOnWorkers(std::optional<int> share) const;

  // A larger share of the processors, offered from any thread while the task
  // runs, once tasks beside it have ended and none waits for a thread. The
  // run takes it between packets: codecs already open keep their threads,
  // and the encoders move onto workers of their own when the share allows
  // it. The latest offer of this run; none before the first.
  void OfferCodecThreads(int share);
  std::optional<int> OfferedCodecThreads() const;

  // Where the component attaches frame-hook modules.
  TAddVideoHook OnAddVideoHook;

  // Folder of the program file, with its trailing separator; the default
  // place of the video statistics file.
  std::string ProgramFolder;

  int Fnb_input_files = 0;
  int Fnb_output_files = 0;

  // Inputs and outputs of the task.
  std::vector<TInputFormatPtr> Finput_files;
  std::vector<int64_t> Finput_files_ts_offset;
  // Per input, where its clip starts in the file's own time (the position it
  // was seeked to), or AV_NOPTS_VALUE without a clip. The seek lands on the
  // key frame before it; what decodes before the clip start is dropped.
  std::vector<int64_t> InputClipStarts;
  std::vector<std::vector<const AVCodec*>> Finput_codecs;  // forced decoders by file and stream
  std::vector<std::unique_ptr<TOutputContainer>> Foutput_containers;
  std::vector<TOutputContainer*> Foutput_files;  // one entry per input in join mode

  // Run counters.
  int64_t Fvideo_size = 0;
  int64_t Faudio_size = 0;
  int64_t Fextra_size = 0;
  int Fnb_frames_dup = 0;
  int Fnb_frames_drop = 0;
  bool FShowDupOrDrop = false;
  int64_t Ftimer_start = 0;
  TFilePtr Fvstats_file;

 protected:
  // Called for every decoded picture before it is encoded (frame hooks);
  // false asks the run to stop.
  virtual bool PreProcessVideoFrame(TAVInputStream& ist, AVFrame* picture);
  // Preview steps for an encoded picture; only called when FPostHooks is set.
  virtual void RunPostHooks(TAVOutputStream& ost, const AVFrame* picture);
  // True when decoded frames go through the owner's custom hook.
  virtual bool HasCustomHook() const { return false; }
  // Called under the post-hook lock before the set changes.
  virtual void OnPostHooksChanged(TPostHooks /*from*/, TPostHooks /*to*/) {}

  void RestoreDefaults();
  // Frees the library templates, codec names and everything else a task
  // keeps between its settings and its end.
  virtual void CleanupTask();
  // Frame rates of the video streams of the inputs added so far, in order,
  // for the norm detection of the target presets.
  std::vector<AVRational> InputVideoFrameRates() const;

 private:
  friend class TRun;

  void RunBody();
  void EndTask();
  bool CalledForWorker();
  void WaitServingCalls(const std::function<bool()>& done);
  // Waits for the worker and a terminate delivery to end, then joins them.
  void JoinThreads();
  void CloseInputs();
  void CloseOutputs();
  bool FailInput(const std::string& message);
  int FailOutput(const std::string& message, TOutputContainer* appended);
  std::unique_ptr<TOutputStreamSetup> NewVideoStream(TOutputContainer& output);
  std::unique_ptr<TOutputStreamSetup> NewAudioStream(TOutputContainer& output);
  std::unique_ptr<TOutputStreamSetup> NewSubtitleStream(TOutputContainer& output);
  const AVCodec* FindEncoder(const std::string& name, AVMediaType type);
  // The codec of the first subtitle stream of the inputs, none without one.
  AVCodecID InputSubtitleCodec() const;
  void DecideOutputStreams(const AVOutputFormat* format, bool join, bool& video, bool& audio,
                           bool& subtitle) const;
  void EnterJoinMode();
  void WaitWhilePaused();
  void SetCrop(int value, int& band, int& dimension, bool vertical);
  void SetTag(const std::string& tag, uint32_t& field, const char* kind);
  void SetCodecName(const std::string& name, std::string& field, bool& copyFlag);
  void SetQuantMatrix(const std::string& value, std::optional<TQuantMatrix>& matrix);
  void ApplyTargetType(const std::string& type, int norm);
  int DetectNorm(const std::string& norm, const std::string& defaultNorm);
  void ApplyPresetText(const std::string& name, const std::string& text, bool builtIn);

  std::unique_ptr<TFFOptions> FOptions;

  // Run state.
  std::string FLastErrMsg;
  std::atomic<bool> FConverting{false};
  std::atomic<bool> FBroken{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FTerminated{false};
  static constexpr int NoCodecThreadOffer = -1;
  std::atomic<int> FOfferedCodecThreads{NoCodecThreadOffer};
  bool FFatalException = false;
  std::string FFatalMessage;
  std::mutex FStateLock;
  std::condition_variable FStateChanged;
  bool FPaused = false;
  bool FWorkerRunning = false;
  TThreadId FWorkerId;
  bool FTerminateDelivering = false;
  // Last: they go first, while everything their bodies use is still there.
  TWorkerThread FThread;
  TWorkerThread FTerminateThread;
};

}  // namespace vexmora
