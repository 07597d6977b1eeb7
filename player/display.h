#pragma once

#include "medialib/ffmpeg.h"
#include "player/display_sink.h"
#include "player/player_options.h"

namespace vexmora::player {

struct TVideoState;

// The aspect ratio a picture is shown with: the player's when above zero; the
// stream's (else the codec's, else square) sample aspect times the picture's
// shape when zero; the surface's own shape when below zero.
double DisplayAspectRatio(float playerAspect, AVRational streamSar, AVRational codecSar,
                          int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight);

// The largest rectangle of that aspect ratio (even sides) centred in the
// surface, moved by `xleft`, `ytop`.
TDisplayRect FitPicture(int surfaceWidth, int surfaceHeight, double aspect, int xleft, int ytop);

// The size the display surface is opened with.
void SurfaceSize(const TPlayerOptions& options, int videoWidth, int videoHeight, int& width,
                 int& height);

// Opens (or reopens) the display surface; false when the sink refuses it.
bool VideoOpen(TVideoState& is);
// Makes the overlay the video thread asked for (event loop).
void AllocPicture(TVideoState& is);
// Shows the current picture, or the waveform of a file without video.
void VideoDisplay(TVideoState& is);

}  // namespace vexmora::player
