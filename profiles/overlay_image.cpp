#include "profiles/overlay_image.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstring>

namespace vexmora {

std::unique_ptr<TBitmap> LoadOverlayImage(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  QImageReader reader(QString::fromStdString(fileName));
  // Decide by the content, not by the name's extension.
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull()) return nullptr;

  // BGR888 stores blue, green, red per pixel like the bitmap; Qt pads each of
  // its rows to four bytes as the bitmap does, but copying row by row does not
  // rely on that.
  const QImage converted = image.convertToFormat(QImage::Format_BGR888);
  auto bitmap = std::make_unique<TBitmap>(converted.width(), converted.height());
  const std::size_t rowBytes = static_cast<std::size_t>(converted.width()) * 3;
  for (int row = 0; row < converted.height(); ++row)
    std::memcpy(bitmap->ScanLine(row), converted.constScanLine(row), rowBytes);
  return bitmap;
}

}  // namespace vexmora
