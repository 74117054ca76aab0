/*
 * Tests threshold range text in the plugin convention. The first test parses each row's text,
 * checks whether Alerts fires for a sample value, and checks that the parsed range keeps its
 * source text verbatim. The second test feeds malformed text and expects a failed parse whose
 * error message quotes the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "monitoring/ThresholdRange.h"

namespace zor::monitoring {
namespace {

// One table row: range text, a value to test against it, and whether Alerts must report it.
struct RangeCase {
  const char* text;
  double value;
  bool alerts;
};

TEST(ThresholdRangeTest, AlertsAsThePluginConventionSays) {
  // A bare "10" covers 0 to 10, so 11 and -1 alert while 0 and 10 do not. A leading @ inverts the
  // range: "@10:20" alerts on 15 and on the bound 10, but not on 9 or 21.
  const RangeCase cases[] = {
      {"10", 10, false},     {"10", 11, true},     {"10", -1, true},     {"10", 0, false},
      {"10:", 10, false},    {"10:", 9.5, true},   {"10:", 1e9, false},  {"~:10", -1e9, false},
      {"~:10", 10.5, true},  {"10:20", 9, true},   {"10:20", 15, false}, {"10:20", 21, true},
      {"@10:20", 15, true},  {"@10:20", 10, true}, {"@10:20", 9, false}, {"@10:20", 21, false},
      {"0.5:1.5", 1, false}, {"-5:-1", -3, false}, {"-5:-1", 0, true},   {"@~:0", -1, true},
  };
  for (const RangeCase& c : cases) {
    std::string error;
    const auto range = ParseThresholdRange(c.text, error);
    ASSERT_TRUE(range) << c.text << ": " << error;
    EXPECT_EQ(range->Alerts(c.value), c.alerts) << c.text << " with " << c.value;
    EXPECT_EQ(range->text, c.text);
  }
}

TEST(ThresholdRangeTest, RefusesWhatDoesNotParse) {
  for (const char* text : {"", ":", "@", "abc", "10:abc", "1 0", "~", "~:", "20:10", "10%", "nan",
                           "inf", "1e999", "--5", "10:20:30", "@@1"}) {
    std::string error;
    EXPECT_FALSE(ParseThresholdRange(text, error)) << text;
    // Even the empty input must appear quoted, so the message has to contain two adjacent single
    // quotes.
    EXPECT_NE(error.find(std::string("'") + text + "'"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zor::monitoring
