// Every action code's group, from the table and the server events alike.
#include <gtest/gtest.h>

#include <map>

#include "serverdata/LogActions.h"

namespace zor {
namespace {

TEST(LogActions, EveryCodeHasItsGroup) {
  // Codes that have a group, each with its group. Every other code from -5 to 500 must give group
  // 0, so the loop also catches a code that has a group but is not listed here.
  const std::map<std::int32_t, std::int32_t> groups = {
      {10, 10}, {11, 10},   {12, 10},   {18, 10},   {19, 10},   {20, 20},
      {21, 20}, {22, 20},   {30, 30},   {31, 30},   {32, 30},   {40, 40},
      {41, 40}, {100, 100}, {101, 101}, {200, 200}, {300, 300}, {400, 400}};
  for (std::int32_t code = -5; code <= 500; ++code) {
    const auto found = groups.find(code);
    EXPECT_EQ(ActionGroup(code), found == groups.end() ? 0 : found->second) << code;
  }
  // These checks run at compile time, so ActionGroup must stay usable in constant expressions.
  // Since 19 is listed in group 10 above, kActionIn must equal 10.
  static_assert(ActionGroup(19) == kActionIn && ActionGroup(47) == 0 && ActionGroup(48) == 0);
  EXPECT_TRUE(IsServerAction(kActionStandbyActive));
  EXPECT_FALSE(IsServerAction(kActionOut));
}

}  // namespace
}  // namespace zor
