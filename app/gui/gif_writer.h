#pragma once

// Qt reads GIF but has no writer for it: snapshots in GIF are written with
// the media libraries, as one still GIF89a picture (no looping block, no
// delay) of 256 colours chosen for the picture (libavfilter's palettegen and
// paletteuse, with error diffusion) and packed by libavcodec's GIF encoder.

#include <QImage>
#include <QString>

namespace vexmora {

// False when the picture is empty or the file cannot be written.
bool WriteGif(const QImage& picture, const QString& path);

}  // namespace vexmora
