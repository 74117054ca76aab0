// Numbers on the page and in the JSON are written without printf; they must read as printf's
// "%.*f" writes them, ties and negative zero included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "usage/UsageText.h"

namespace zor::usage {
namespace {

std::string Printf(double value, int decimals) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

TEST(UsageText, NumbersAreWrittenAsPrintfWritesThem) {
  const double cases[] = {0.0,  -0.0,       0.125,    0.375, 2.5,   -2.5,  1.05, 0.05,
                          1e-9, 123.456789, 99.99995, 1e15,  -7.25, 1e300, 4.35, 0.5};
  for (const double value : cases) {
    for (const int decimals : {0, 1, 2, 4}) {
      EXPECT_EQ(FormatNumber(value, decimals), Printf(value, decimals)) << value << " " << decimals;
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-5000.0, 5000.0);
  for (int i = 0; i < 20000; ++i) {
    const double value = spread(random);
    EXPECT_EQ(FormatNumber(value, 1), Printf(value, 1)) << value;
    EXPECT_EQ(FormatNumber(value, 4), Printf(value, 4)) << value;
  }
  // What is no number is written as nought.
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), 1), "0.0");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 2), "0.00");
}

}  // namespace
}  // namespace zor::usage
