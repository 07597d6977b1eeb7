#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/bitmap.h"
#include "player/display_sink.h"
#include "player/sync_primitives.h"

namespace vexmora::test {

// The player's tests play through SDL's silent audio driver unless the
// environment asks for another one.
inline void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

// Waits in the main thread, serving the player's calls into it, until
// `done()` or the timeout.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  return player::WaitServed(done, timeout, std::chrono::milliseconds(5));
}

// A display sink that remembers what it was shown.
class TRecordingSink : public TDisplaySink {
 public:
  struct TPicture {
    int64_t PTS = 0;
    TDisplayRect Target;
    int Width = 0;
    int Height = 0;
    bool AllBlack = true;
  };
  struct TWaveform {
    int Width = 0;
    int Height = 0;
    // The longest vertical run of white pixels in any column.
    int LongestLine = 0;
  };

  TRecordingSink(int clientWidth, int clientHeight)
      : FClientWidth(clientWidth), FClientHeight(clientHeight) {}

  // Runs in the player's event-loop thread before a picture is recorded.
  std::function<void(int64_t)> OnPicture;

  void ClientSize(int& AWidth, int& AHeight) const override {
    AWidth = FClientWidth;
    AHeight = FClientHeight;
  }
  bool OpenSurface(int AWidth, int AHeight) override {
    std::lock_guard<std::mutex> guard(FLock);
    FSurfaces.push_back({AWidth, AHeight});
    return true;
  }
  void ShowPicture(const TBitmap& APicture, const TDisplayRect& ATarget, int64_t APTS) override {
    if (OnPicture) OnPicture(APTS);
    TPicture picture{APTS, ATarget, APicture.Width(), APicture.Height(), IsBlack(APicture)};
    std::lock_guard<std::mutex> guard(FLock);
    FPictures.push_back(picture);
  }
  void ShowWaveform(const TBitmap& ASurface) override {
    TWaveform waveform{ASurface.Width(), ASurface.Height(), LongestWhiteRun(ASurface)};
    std::lock_guard<std::mutex> guard(FLock);
    FWaveforms.push_back(waveform);
  }

  std::vector<TPicture> Pictures() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FPictures;
  }
  std::vector<TWaveform> Waveforms() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FWaveforms;
  }
  struct TSize {
    int Width;
    int Height;
  };
  std::vector<TSize> Surfaces() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FSurfaces;
  }

 private:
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
  std::vector<TPicture> FPictures;
  std::vector<TWaveform> FWaveforms;
  std::vector<TSize> FSurfaces;
};

}  // namespace vexmora::test
