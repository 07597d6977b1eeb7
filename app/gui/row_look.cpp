#include "app/gui/row_look.h"

#include <cmath>
#include <cstdlib>

namespace vexmora {

TRowLook RowLook(int row, bool selected, bool mergeRow) {
  TRowLook look;
  look.Text = mergeRow ? TRgb{0, 0, 255} : TRgb{0, 0, 0};
  look.Bold = mergeRow;
  if (selected)
    look.Background = mergeRow ? TRgb{255, 255, 0} : TRgb{185, 204, 236};
  else
    look.Background = row % 2 != 0 ? TRgb{215, 215, 215} : TRgb{242, 242, 242};
  return look;
}

TRgb SelectionFrame(bool focused) { return focused ? TRgb{122, 160, 218} : TRgb{152, 181, 226}; }

int ProgressPercent(const std::string& progressText) {
  if (progressText.empty()) return 0;
  char* end = nullptr;
  const double value = std::strtod(progressText.c_str(), &end);
  if (end == progressText.c_str() || *end != '\0' || !std::isfinite(value)) return 0;
  if (value >= 100) return 100;
  if (value > 0) return static_cast<int>(std::lround(value));
  return 0;
}

int ProgressFillWidth(int percent, int width) {
  return width - static_cast<int>(std::lround((100.0 - percent) / 100.0 * width));
}

}  // namespace vexmora
