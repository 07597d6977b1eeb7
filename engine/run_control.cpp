// Starting, holding, stopping and ending a task's run.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>

#include <system_error>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/loader.h"
#include "medialib/logger.h"
#include "platform/main_thread.h"
#include "platform/waits.h"

namespace vexmora {

namespace {

// Lower priorities are nice values of the worker thread; idle also asks the
// scheduler to run it only when nothing else wants the processor.
void ApplyPriority(TThreadPriority priority) {
  static const int niceValues[] = {19, 15, 10, 0};
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, thread, niceValues[priority]);
  if (priority == tpIdle) {
    sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
  }
}

}  // namespace

bool TCustomFFmpeg::PreProcessVideoFrame(TAVInputStream& /*ist*/, AVFrame* /*picture*/) { return true; }

void TCustomFFmpeg::RunPostHooks(TAVOutputStream& /*ost*/, const AVFrame* /*picture*/) {}

bool TCustomFFmpeg::StartConvert(bool AUseThread, TThreadPriority APriority) {
  if (FConverting || FTerminated) return false;
  const char* missing = Fnb_output_files == 0   ? "At least one output file must be specified"
                        : Fnb_input_files == 0 ? "At least one input file must be specified"
                                               : nullptr;
  if (missing != nullptr) {
    CleanupTask();
    TFFLogger::Instance().Log(this, llQuiet, std::string(missing));
    FFatalException = true;
    FFatalMessage = missing;
    EndTask();
    return false;
  }
  FConverting = true;
  FBroken = false;
  FFinished = false;
  FTerminated = false;
  FOfferedCodecThreads = NoCodecThreadOffer;
  if (!AUseThread) {
    RunBody();
    return false;
  }
  FThread.Join();
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FWorkerRunning = true;
  }
  std::error_code error;
  const bool started = FThread.Start([this, APriority] {
    {
      std::lock_guard<std::mutex> guard(FStateLock);
      FWorkerId = CurrentThreadId();
    }
    ApplyPriority(APriority);
    RunBody();
    std::lock_guard<std::mutex> guard(FStateLock);
    FWorkerRunning = false;
    FStateChanged.notify_all();
  }, &error);
  if (!started) {
    // The system gives no more threads (a process or memory limit): this
    // task ends with the reason, the program and the other tasks go on.
    {
      std::lock_guard<std::mutex> guard(FStateLock);
      FWorkerRunning = false;
    }
    const std::string message = "Cannot start a thread for the conversion: " + error.message();
    TFFLogger::Instance().Log(this, llError, message);
    CleanupTask();
    FFatalException = true;
    FFatalMessage = message;
    EndTask();
    return false;
  }
  return true;
}

void TCustomFFmpeg::RunBody() {
  FFinished = false;
  try {
    TRun run(*this);
    run.Transcode();
  } catch (const std::exception& error) {
    TFFLogger::Instance().Log(this, llQuiet, std::string(error.what()));
    FFatalException = true;
    FFatalMessage = error.what();
  }
  CleanupTask();
  EndTask();
}

void TCustomFFmpeg::EndTask() {
  FConverting = false;
  FTerminated = true;
  if (FOnTerminate) FOnTerminate(this);
}

// A held worker waits here, between packets, holding no lock of the engine
// or the libraries.
void TCustomFFmpeg::WaitWhilePaused() {
  std::unique_lock<std::mutex> guard(FStateLock);
  FStateChanged.wait(guard, [this] { return !FPaused || FBroken; });
}

void TCustomFFmpeg::Pause() {
  std::lock_guard<std::mutex> guard(FStateLock);
  if (FWorkerRunning) FPaused = true;
}

void TCustomFFmpeg::Resume() {
  std::lock_guard<std::mutex> guard(FStateLock);
  FPaused = false;
  FStateChanged.notify_all();
}

// Handlers run on the worker, or in the main thread while the worker waits
// for them: such a caller cannot wait for the worker, it would wait for itself.
bool TCustomFFmpeg::CalledForWorker() {
  std::lock_guard<std::mutex> guard(FStateLock);
  if (!FWorkerRunning) return false;
  return CurrentThreadId() == FWorkerId || TMainThreadDispatcher::Instance().RunningCallOf(FWorkerId);
}

// The thread waited for may need the main thread for a synchronous call before
// it can end, so the main thread keeps serving them while it waits.
void TCustomFFmpeg::WaitServingCalls(const std::function<bool()>& done) {
  WaitServed(FStateLock, FStateChanged, done);
}

void TCustomFFmpeg::JoinThreads() {
  if (CalledForWorker()) return;
  WaitServingCalls([this] { return !FWorkerRunning && !FTerminateDelivering; });
  FThread.Join();
  FTerminateThread.Join();
}

void TCustomFFmpeg::Stop(bool AWaitFor) {
  FBroken = true;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    if (!FWorkerRunning && !FThread.Joinable()) return;
    FPaused = false;
    FStateChanged.notify_all();
  }
  if (!AWaitFor || CalledForWorker()) return;
  WaitServingCalls([this] { return !FWorkerRunning; });
  FThread.Join();
}

void TCustomFFmpeg::Cancel(bool AWaitFor) {
  if (FConverting) {
    Stop(AWaitFor);
    return;
  }
  if (FTerminated) return;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    if (FTerminateDelivering || FTerminateThread.Joinable()) return;  // already being delivered
    FTerminateDelivering = true;
  }
  auto deliver = [this] {
    EndTask();
    std::lock_guard<std::mutex> guard(FStateLock);
    FTerminateDelivering = false;
    FStateChanged.notify_all();
  };
  if (!FTerminateThread.Start(deliver)) {
    deliver();  // without a thread of its own the notice goes out from here
    return;
  }
  if (!AWaitFor) return;
  WaitServingCalls([this] { return !FTerminateDelivering; });
  FTerminateThread.Join();
}

}  // namespace vexmora
