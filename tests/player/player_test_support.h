#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/main_thread.h"
#include "player/display_sink.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"
#include "tests/fixtures/deadlock_watchdog.h"

namespace vexmora::test {

// The player's tests play through SDL's silent audio driver unless the
// environment asks for another one.
inline void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

// Waits in the main thread, serving the player's calls into it and running
// the GUI's events, until `done()` or the timeout.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  return PumpMessagesUntil(done, timeout, std::chrono::milliseconds(5));
}

// Stands in for the GUI thread's own event processing: events posted to it
// run only when the main thread pumps messages, as a window's paint events
// run only when the GUI's event loop gets to them.
class TGuiStandIn {
 public:
  TGuiStandIn() {
    SetMessagePumpExtension([this] { Pump(); });
  }
  ~TGuiStandIn() { SetMessagePumpExtension(nullptr); }
  TGuiStandIn(const TGuiStandIn&) = delete;
  TGuiStandIn& operator=(const TGuiStandIn&) = delete;

  // Any thread but the main one: posts `event` and waits until the GUI ran
  // it; false when that did not happen within `timeout`.
  bool Run(std::function<void()> event, std::chrono::milliseconds timeout) {
    auto pending = std::make_shared<TPending>();
    pending->Event = std::move(event);
    {
      std::lock_guard<std::mutex> guard(FLock);
      FQueue.push_back(pending);
    }
    std::unique_lock<std::mutex> guard(pending->Lock);
    return pending->Finished.wait_for(guard, timeout, [&] { return pending->Done; });
  }
  // How often the main thread ran the GUI's events.
  int Pumps() const { return FPumps; }

 private:
  struct TPending {
    std::function<void()> Event;
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
  };

  void Pump() {
    ++FPumps;
    for (;;) {
      std::shared_ptr<TPending> next;
      {
        std::lock_guard<std::mutex> guard(FLock);
        if (FQueue.empty()) return;
        next = FQueue.front();
        FQueue.pop_front();
      }
      next->Event();
      std::lock_guard<std::mutex> guard(next->Lock);
      next->Done = true;
      next->Finished.notify_all();
    }
  }

  std::mutex FLock;
  std::deque<std::shared_ptr<TPending>> FQueue;
  std::atomic<int> FPumps{0};
};

// A display sink that remembers what it was shown and checks the player's
// side of the contract: questions in the main thread; drawing from one thread
// per file that is not the main thread, one call at a time; and, with a GUI
// stand-in, every drawing call hands over to the GUI thread and waits for it
// (as a window does that paints in its own thread), which fails when the
// player holds a lock the GUI needs or waits without running the GUI's events.
class TRecordingSink : public TDisplaySink {
 public:
  struct TPicture {
    int64_t PTS = 0;
    TDisplayRect Target;
    int Width = 0;
    int Height = 0;
    bool AllBlack = true;
    uint32_t Checksum = 0;
  };
  struct TWaveform {
    int Width = 0;
    int Height = 0;
    // The longest vertical run of white pixels in any column.
    int LongestLine = 0;
  };
  struct TSize {
    int Width;
    int Height;
  };

  TRecordingSink(int clientWidth, int clientHeight)
      : FClientWidth(clientWidth), FClientHeight(clientHeight) {}

  // The window was resized (main thread).
  void SetClientSize(int width, int height) {
    FClientWidth = width;
    FClientHeight = height;
  }

  // Runs in the drawing thread before a picture is recorded.
  std::function<void(int64_t)> OnPicture;
  // With a GUI stand-in, each drawing call runs `OnPaint` in the GUI (main)
  // thread and waits for it.
  TGuiStandIn* Gui = nullptr;
  std::function<void()> OnPaint;

  void ClientSize(int& AWidth, int& AHeight) const override {
    if (!TMainThreadDispatcher::Instance().IsMainThread())
      Violation("ClientSize asked outside the main thread");
    AWidth = FClientWidth;
    AHeight = FClientHeight;
  }
  bool OpenSurface(int AWidth, int AHeight) override {
    const TDrawingCall call(*this, "OpenSurface");
    std::lock_guard<std::mutex> guard(FLock);
    FSurfaces.push_back({AWidth, AHeight});
    return true;
  }
  void ShowPicture(const TBitmap& APicture, const TDisplayRect& ATarget, int64_t APTS) override {
    FLastArrived = APTS;
    const TDrawingCall call(*this, "ShowPicture");
    if (OnPicture) OnPicture(APTS);
    TPicture picture{APTS,      ATarget, APicture.Width(), APicture.Height(), IsBlack(APicture),
                     Checksum(APicture)};
    std::lock_guard<std::mutex> guard(FLock);
    FPictures.push_back(picture);
  }
  void ShowWaveform(const TBitmap& ASurface) override {
    const TDrawingCall call(*this, "ShowWaveform");
    TWaveform waveform{ASurface.Width(), ASurface.Height(), LongestWhiteRun(ASurface)};
    std::lock_guard<std::mutex> guard(FLock);
    FWaveforms.push_back(waveform);
  }
  void Clear() override {
    const TDrawingCall call(*this, "Clear");
    std::lock_guard<std::mutex> guard(FLock);
    ++FClears;
    // The next file may be drawn by another thread.
    FDrawingThread = TThreadId();
  }

  std::vector<TPicture> Pictures() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FPictures;
  }
  std::vector<TWaveform> Waveforms() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FWaveforms;
  }
  std::vector<TSize> Surfaces() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FSurfaces;
  }
  // The time of the picture that reached the sink last (before it is recorded).
  int64_t LastArrived() const { return FLastArrived; }
  int Clears() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FClears;
  }
  // Everything the player did against the contract.
  std::vector<std::string> Violations() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FViolations;
  }

  static uint32_t Checksum(const TBitmap& bitmap) {
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < bitmap.SizeInBytes(); ++i) sum = (sum ^ bitmap.Bits()[i]) * 16777619u;
    return sum;
  }

 private:
  // Checks one drawing call from its start to its end.
  class TDrawingCall {
   public:
    TDrawingCall(TRecordingSink& sink, const char* name) : FSink(sink) {
      if (TMainThreadDispatcher::Instance().IsMainThread())
        FSink.Violation(std::string(name) + " called in the main thread");
      if (FSink.FInCall.exchange(true)) FSink.Violation(std::string(name) + " overlaps another call");
      {
        std::lock_guard<std::mutex> guard(FSink.FLock);
        if (FSink.FDrawingThread == TThreadId())
          FSink.FDrawingThread = CurrentThreadId();
        else if (FSink.FDrawingThread != CurrentThreadId())
          FSink.FViolations.push_back(std::string(name) + " called from a second thread");
      }
      TRecordingSink* owner = &FSink;
      if (FSink.Gui != nullptr &&
          !FSink.Gui->Run([owner] { if (owner->OnPaint) owner->OnPaint(); }, std::chrono::seconds(3)))
        FSink.Violation(std::string(name) + ": the GUI thread did not get round to painting");
    }
    ~TDrawingCall() { FSink.FInCall = false; }

   private:
    TRecordingSink& FSink;
  };

  void Violation(const std::string& text) const {
    std::lock_guard<std::mutex> guard(FLock);
    FViolations.push_back(text);
  }
  static bool IsBlack(const TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width() * 3; ++x)
        if (bitmap.ScanLine(y)[x] > 40) return false;
    return true;
  }
  static int LongestWhiteRun(const TBitmap& bitmap) {
    int longest = 0;
    for (int x = 0; x < bitmap.Width(); ++x) {
      int run = 0;
      for (int y = 0; y < bitmap.Height(); ++y) {
        run = bitmap.ScanLine(y)[x * 3] == 255 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  }

  int FClientWidth;
  int FClientHeight;
  mutable std::mutex FLock;
  std::atomic<bool> FInCall{false};
  std::atomic<int64_t> FLastArrived{-1};
  TThreadId FDrawingThread;
  std::vector<TPicture> FPictures;
  std::vector<TWaveform> FWaveforms;
  std::vector<TSize> FSurfaces;
  int FClears = 0;
  mutable std::vector<std::string> FViolations;
};

}  // namespace vexmora::test
