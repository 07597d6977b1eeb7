// Breaking a caption into lines, measured by the number of characters.
#include "app/gui/editors/controls/text_fitting.h"

#include <gtest/gtest.h>

namespace vexmora::test {
namespace {

TEST(TextFitting, CaptionsBreakAtBlanksWithinTheWidth) {
  const auto characters = [](const QString& line) { return static_cast<int>(line.size()); };
  const struct {
    const char* Text;
    int Width;
    const char* Wrapped;
  } cases[] = {
      {"fits as it is", 20, "fits as it is"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"one two three four", 7, "one two\nthree\nfour"},
      {"averyveryverylongword and more", 10, "averyveryverylongword\nand more"},
      {"kept\nbreak here too", 8, "kept\nbreak\nhere too"},
      {"", 5, ""},
      {"&Open the output folder", 12, "&Open the\noutput\nfolder"},
  };
  for (const auto& test : cases)
    EXPECT_EQ(WrappedText(QString::fromLatin1(test.Text), test.Width, characters).toStdString(), test.Wrapped)
        << test.Text;
}

}  // namespace
}  // namespace vexmora::test
