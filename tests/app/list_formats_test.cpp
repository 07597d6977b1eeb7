/*
 * Checks the functions that turn durations, sizes and progress into list texts, and those that
 * read the first two back. Text that cannot be read gives 0, so a caller cannot tell it from a
 * real zero, and negative seconds are shown as 00:00.
 */
#include <gtest/gtest.h>

#include "app/core/list_formats.h"

namespace vexmora::test {
namespace {

TEST(ListFormats, DurationsFormatAndParseBack) {
  const struct {
    int64_t Seconds;
    const char* Text;
  } table[] = {{0, "00:00"},       {75, "01:15"},       {3599, "59:59"},
               {3600, "1:00:00"},  {3725, "1:02:05"},   {36000, "10:00:00"}};
  for (const auto& row : table) {
    EXPECT_EQ(FormatDuration(row.Seconds), row.Text) << row.Seconds;
    EXPECT_EQ(ParseDuration(row.Text), row.Seconds) << row.Text;
  }
  EXPECT_EQ(FormatDuration(-5), "00:00");
  EXPECT_EQ(ParseDuration("ab:cd"), 0);
  EXPECT_EQ(ParseDuration(""), 0);
}

TEST(ListFormats, SizesKeepTwoDecimalsAndReadBackWithEitherSeparator) {
  EXPECT_EQ(SizeText(1.5), "1.50MB");
  // Rounds to two decimals, 0.126 to 0.13, and marks the size as an estimate with (E).
  EXPECT_EQ(EstimatedSizeText(0.126), "0.13MB(E)");
  EXPECT_EQ(SizeText(BytesToMiB(3 * 1024 * 1024)), "3.00MB");
  EXPECT_DOUBLE_EQ(ParseSizeText("12.34MB"), 12.34);
  EXPECT_DOUBLE_EQ(ParseSizeText("2,25MB"), 2.25);
  EXPECT_DOUBLE_EQ(ParseSizeText("MB"), 0.0);
  EXPECT_DOUBLE_EQ(ParseSizeText("many MB"), 0.0);
}

TEST(ListFormats, TimesTextCountsReportsAndEstimatesTheRest) {
  EXPECT_EQ(FormatTimesText(10000000, 0, 3), "00:00/00:00");
  // Half done after 4 reports: 4 more to go.
  EXPECT_EQ(FormatTimesText(10000000, 5000000, 4), "00:04/00:04");
  // One second of 3600 took one report, so 3599 more are expected, which reads 59:59.
  EXPECT_EQ(FormatTimesText(3600000000, 1000000, 1), "00:01/59:59");
  // An unknown total never gives a negative remainder.
  EXPECT_EQ(FormatTimesText(-1, 5000000, 7), "00:07/00:00");
}

}  // namespace
}  // namespace vexmora::test
