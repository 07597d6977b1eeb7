#pragma once

#include <QImage>
#include <cstdlib>

namespace vexmora::test {

// Mean difference per colour channel of two pictures; the second is brought
// to the first one's size.
inline double MeanDifference(const QImage& first, const QImage& second) {
  const QImage a = first.convertToFormat(QImage::Format_RGB888);
  const QImage b = second.convertToFormat(QImage::Format_RGB888).scaled(a.size());
  double total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 3; ++x) total += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
  return total / (a.width() * 3.0 * a.height());
}

}  // namespace vexmora::test
