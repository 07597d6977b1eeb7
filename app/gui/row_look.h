#pragma once

// How a row of the conversion list is drawn, as plain values: its colours,
// its font weight and the progress bar of its progress cell.

#include <string>

namespace vexmora {

struct TRgb {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  bool operator==(const TRgb&) const = default;
};

struct TRowLook {
  TRgb Background;
  TRgb Text;
  bool Bold = false;
  bool operator==(const TRowLook&) const = default;
};

inline constexpr TRgb ListBackground{242, 242, 242};
inline constexpr TRgb ProgressFrame{7, 126, 235};
inline constexpr TRgb ProgressFill{0, 191, 191};

// `row` counts from 0; odd and even rows alternate.
TRowLook RowLook(int row, bool selected, bool mergeRow);
// The one-pixel frame around a selected row.
TRgb SelectionFrame(bool focused);

// The percentage a progress cell shows: its text read as a number, 0 when
// empty or not a number, at most 100, rounded.
int ProgressPercent(const std::string& progressText);
// The filled width of a bar `width` pixels wide at `percent`.
int ProgressFillWidth(int percent, int width);

}  // namespace vexmora
