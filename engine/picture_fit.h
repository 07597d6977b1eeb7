#pragma once

// Where a picture goes inside a frame of another shape: as large as it fits
// with its shape kept, centred, the rest left to the pads. The joined inputs
// of one output each keep their shape this way (letterbox or pillarbox).

#include "medialib/ffmpeg.h"

namespace vexmora {

struct TPictureFit {
  int Width = 0, Height = 0;  // the picture's size inside the area
  int Left = 0, Top = 0;      // where it starts in the area
};

// A `width` x `height` picture whose pixels have the shape `aspect` (0/x:
// square), inside an area of `areaWidth` x `areaHeight` pixels of shape
// `areaAspect`. Sizes and offsets are even, so 4:2:0 chroma stays whole.
TPictureFit FitPicture(int width, int height, AVRational aspect, int areaWidth, int areaHeight,
                       AVRational areaAspect);

// The pixel shape a stream's pictures have: the container's, else the
// codec's, else square.
AVRational StreamPixelShape(const AVStream* stream);

}  // namespace vexmora
