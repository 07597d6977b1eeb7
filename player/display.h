#pragma once

#include <cstdint>

#include "medialib/ffmpeg.h"
#include "platform/bitmap.h"
#include "player/display_sink.h"
#include "player/shown_picture.h"
#include "player/video_state.h"

namespace vexmora::player {

// The aspect ratio a picture is shown with: the player's when above zero; the
// stream's (else the codec's, else square) sample aspect times the picture's
// shape when zero; the surface's own shape when below zero.
double DisplayAspectRatio(float playerAspect, AVRational streamSar, AVRational codecSar,
                          int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight);

// The largest rectangle of that aspect ratio (even sides) centred in the
// surface, moved by `xleft`, `ytop`.
TDisplayRect FitPicture(int surfaceWidth, int surfaceHeight, double aspect, int xleft, int ytop);

// The size the display surface is opened with.
void SurfaceSize(const TSurfaceSettings& settings, int videoWidth, int videoHeight, int& width,
                 int& height);

// What the event loop hands to the display sink. It is prepared with the data
// lock held and drawn after the lock is let go, so that a sink may take its
// time or wait for the GUI thread without holding up anyone else.
struct TDrawWork {
  enum TShow { shNothing, shPicture, shWaveform };

  // Make the surface (again) with this size before showing anything.
  bool OpenSurface = false;
  int SurfaceWidth = 0;
  int SurfaceHeight = 0;
  TShow Show = shNothing;
  // The picture (owned by the shown picture record) or the waveform surface
  // (owned by the file's state); both are changed only by the event loop.
  const TBitmap* Bitmap = nullptr;
  int64_t PTS = 0;
  // What the aspect ratio of a picture depends on besides the surface.
  float PlayerAspect = 0;
  AVRational StreamSar{0, 1};
  AVRational CodecSar{0, 1};
};

// ---- With the data lock held (event loop) ----

// Asks for the surface to be made when it is not there yet or was marked stale.
void PrepareSurface(TVideoState& is, TDrawWork& work);
// Makes the overlay the video thread asked for.
void AllocPicture(TVideoState& is, TDrawWork& work);
// Converts the picture waiting in the slot, blends the current subtitle into
// the copy shown, and publishes it as the picture on screen; false when it
// could not be converted.
bool PreparePicture(TVideoState& is, TShownPicture& shown, TDrawWork& work);
// Shows again what is on screen (after a resize, an expose or a new aspect
// ratio): the picture shown last or a fresh waveform.
void PrepareRedisplay(TVideoState& is, const TShownPicture& shown, TDrawWork& work);
// Draws the waveform of the audio being heard.
void PrepareWaveform(TVideoState& is, TDrawWork& work);

// ---- Without any lock (event loop) ----

// Makes the surface when asked for, then shows the picture or the waveform.
void Draw(TVideoState& is, TDisplaySink* sink, const TDrawWork& work);

}  // namespace vexmora::player
