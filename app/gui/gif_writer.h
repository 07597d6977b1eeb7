#pragma once

// Qt reads GIF but has no writer for it: snapshots in GIF are written here,
// as one GIF89a picture with a 256-colour table (the picture is reduced to
// those colours with dithering) and LZW-packed pixels.

#include <QImage>
#include <QString>

namespace vexmora {

// False when the picture is empty or the file cannot be written.
bool WriteGif(const QImage& picture, const QString& path);

}  // namespace vexmora
