#pragma once

#include <cstdint>

#include "platform/bitmap.h"

namespace vexmora {

// A rectangle of the display surface, in pixels.
struct TDisplayRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The application's drawing area for the player (its preview panel).
//
// The contract:
// - The questions (`ClientSize`, `ScreenSize`, `WindowId`) are asked in the
//   thread that calls the player (the GUI thread).
// - The drawing calls (`OpenSurface`, `ShowPicture`, `ShowWaveform`, `Clear`)
//   come from the player's display thread only (the event loop of the open
//   file), one call at a time, and never with a lock of the player held: a
//   sink may hand the picture to the GUI thread and wait for it, and may call
//   the player's methods meanwhile from the GUI thread. Every wait of the
//   player in the GUI thread runs the GUI's events (`PumpMessagesUntil`).
// - The bitmaps passed in belong to the player and stay unchanged only until
//   the call returns: a sink that paints later copies them.
// - After a resize (`UpdateScreenPosition`), a redraw request (`Redraw`), or
//   a change of aspect ratio or full screen, the picture on screen is shown
//   again, also while paused. When the file closes the sink is cleared.
class TDisplaySink {
 public:
  virtual ~TDisplaySink() = default;

  // The size of the drawing area; used as the screen size when a file is
  // opened without one.
  virtual void ClientSize(int& AWidth, int& AHeight) const = 0;
  // The size of the whole screen for full-screen display; 0 x 0 when unknown.
  virtual void ScreenSize(int& AWidth, int& AHeight) const {
    AWidth = 0;
    AHeight = 0;
  }
  // A number that names the window in messages.
  virtual uint32_t WindowId() const { return 0; }

  // The surface is (re)made with this size; false when that is impossible.
  virtual bool OpenSurface(int AWidth, int AHeight) {
    (void)AWidth;
    (void)AHeight;
    return true;
  }
  // Shows one picture scaled into `ATarget`; the rest of the surface is black.
  // `APTS` is the picture's time in microseconds from the start of the file.
  virtual void ShowPicture(const TBitmap& APicture, const TDisplayRect& ATarget, int64_t APTS) = 0;
  // Shows the waveform of a file without video; the bitmap is the whole surface.
  virtual void ShowWaveform(const TBitmap& ASurface) = 0;
  // The file was closed: nothing is to be shown any more.
  virtual void Clear() {}
};

}  // namespace vexmora
