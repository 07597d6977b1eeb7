#include "probe/file_info_text.h"
#include <gtest/gtest.h>
TEST(X, Y) { EXPECT_EQ(vexmora::RateText(25, "tbr"), ", 25 tbr"); }
