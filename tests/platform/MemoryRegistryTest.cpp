/*
 * Tests the in-memory registry: it loads a hive from .reg text, counts calls overall and per kind,
 * and fails calls on request, either the nth call once or every call of one kind until cleared.
 */
#include <gtest/gtest.h>

#include "platform/MemoryRegistry.h"

namespace zor::platform {
namespace {

class MemoryRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(reg_.Load(Hive::CurrentUser,
                        "Windows Registry Editor Version 5.00\n\n[Key]\n\"v\"=dword:00000001\n"),
              kRegOk);
  }
  long Query() {
    RegValue v;
    return reg_.QueryValue(Hive::CurrentUser, u"Key", u"v", v);
  }

  MemoryRegistry reg_;
};

TEST_F(MemoryRegistryTest, FailsTheNthCallOnce) {
  // Counting is over all calls: OpenKey is call 1, the first Query call 2, and only that one
  // fails; failed calls still count.
  reg_.FailNthCall(2, kRegBadDb);
  EXPECT_EQ(reg_.OpenKey(Hive::CurrentUser, u"Key"), kRegOk);
  EXPECT_EQ(Query(), kRegBadDb);
  EXPECT_EQ(Query(), kRegOk);
  EXPECT_EQ(reg_.TotalCalls(), 3);
  EXPECT_EQ(reg_.Calls(MemoryRegistry::Call::QueryValue), 2);
}

TEST_F(MemoryRegistryTest, FailsEveryCallOfAKindUntilCleared) {
  reg_.FailEvery(MemoryRegistry::Call::SetValue, kRegAccessDenied);
  RegValue v;
  v.type = RegType::Dword;
  v.dword = 2;
  EXPECT_EQ(reg_.SetValue(Hive::CurrentUser, u"Key", u"v", v), kRegAccessDenied);
  EXPECT_EQ(reg_.SetValue(Hive::CurrentUser, u"Key", u"w", v), kRegAccessDenied);
  EXPECT_EQ(Query(), kRegOk);
  // The refused SetValue left the loaded value 1 in place.
  EXPECT_NE(reg_.Dump(Hive::CurrentUser).find("\"v\"=dword:00000001"), std::string::npos);
  reg_.ClearFailures();
  EXPECT_EQ(reg_.SetValue(Hive::CurrentUser, u"Key", u"v", v), kRegOk);
  EXPECT_NE(reg_.Dump(Hive::CurrentUser).find("\"v\"=dword:00000002"), std::string::npos);
}

TEST_F(MemoryRegistryTest, RefusesDamagedText) {
  // This text is refused, and the hive gets no keys from it.
  EXPECT_EQ(reg_.Load(Hive::LocalMachine, "REGEDIT4\n"), kRegBadDb);
  EXPECT_EQ(reg_.OpenKey(Hive::LocalMachine, u"Key"), kRegNotFound);
}

}  // namespace
}  // namespace zor::platform
