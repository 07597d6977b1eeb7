/*
 * Checks how a list row is painted (its colours, the selection frame and the progress bar) and how
 * an exception message is closed with a period. The tests are table driven and call free functions
 * directly, so no window or shared state is involved.
 */
#include "app/gui/row_look.h"

#include <gtest/gtest.h>

#include "app/gui/exception_text.h"

namespace vexmora {
namespace {

TEST(RowLook, ColoursOfRowsSelectionAndMergeRow) {
  struct TCase {
    int Row;
    bool Selected;
    bool Merge;
    TRowLook Expected;
  };
  const TRgb black{0, 0, 0}, blue{0, 0, 255};
  // Unselected rows alternate by parity: 0 and 2 share the lighter grey, 1 is darker. Selection
  // replaces that background, and a selected merge row gets its own yellow instead of the usual
  // selection blue.
  const TCase cases[] = {
      {0, false, false, {{242, 242, 242}, black, false}},
      {1, false, false, {{215, 215, 215}, black, false}},
      {2, false, false, {{242, 242, 242}, black, false}},
      {3, true, false, {{185, 204, 236}, black, false}},
      {4, false, true, {{242, 242, 242}, blue, true}},
      {5, true, true, {{255, 255, 0}, blue, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Row);
    EXPECT_EQ(RowLook(c.Row, c.Selected, c.Merge), c.Expected);
  }
  EXPECT_EQ(SelectionFrame(true), (TRgb{122, 160, 218}));
  EXPECT_EQ(SelectionFrame(false), (TRgb{152, 181, 226}));
}

TEST(RowLook, ProgressCellShowsRoundedClampedPercent) {
  // The whole text must be a number, so "12abc" gives 0 rather than 12.
  const std::pair<const char*, int> cases[] = {
      {"", 0}, {"0", 0}, {"---", 0}, {"37", 37}, {"99.6", 100}, {"100", 100}, {"250", 100}, {"-5", 0}, {"12abc", 0},
  };
  for (const auto& [text, percent] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ProgressPercent(text), percent);
  }
  // A bar of 80 pixels: the fill ends where the percentage says.
  EXPECT_EQ(ProgressFillWidth(0, 80), 0);
  EXPECT_EQ(ProgressFillWidth(50, 80), 40);
  // 33% of 80 is 26.4, and the part pixel is dropped.
  EXPECT_EQ(ProgressFillWidth(33, 80), 26);
  EXPECT_EQ(ProgressFillWidth(100, 80), 80);
}

TEST(AppExceptionText, AddsAPeriodOnlyAfterCharactersSortingAfterIt) {
  // The last character decides: '!' and '-' sort before '.', digits and letters after it. The
  // final byte of "ä" is above 127, so comparing it as a signed char would wrongly leave the
  // period off.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Out of memory", "Out of memory."},
      {"Stopped!", "Stopped!"},
      {"Done.", "Done."},
      {"code 42", "code 42."},
      {"ends with a dash -", "ends with a dash -"},
      {"Datei geöffnet: ä", "Datei geöffnet: ä."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(AppExceptionText(message), shown) << message;
}

}  // namespace
}  // namespace vexmora
