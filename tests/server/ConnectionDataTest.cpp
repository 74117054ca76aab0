/*
 * Tests the connection record. It stores the password as scrambled bytes, two per UTF-16 unit plus
 * four, and gives it back whole. The scrambling key comes from the clock reading at the time of
 * storing, and Clear resets the record except for ipAddress. FixedClock is installed through
 * SetSystemClock so that the test picks that time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/DateTime.h"
#include "server/ConnectionData.h"

namespace zor {
namespace {

class FixedClock final : public Clock {
 public:
  std::int64_t now = 0;
  std::int64_t NowUnixSeconds() const override { return now; }
};

TEST(ConnectionDataTest, KeepsThePasswordScrambledAndGivesItBackWhole) {
  for (const String& password : {String(u"pw"), String(150, u'\u00e9'), String()}) {
    CConnectionData record;
    ASSERT_EQ(record.SetPassword(platform::SecureString(password)), 0);
    EXPECT_EQ(record.Password().View(), password);
    const auto& held = record.ScrambledBytes();
    // For example, "pw" is held in 8 bytes and the empty password in 4.
    ASSERT_EQ(held.Size(), 2 * password.size() + 4);
    if (!password.empty()) {
      EXPECT_NE(std::memcmp(held.Data(), password.data(), 2 * password.size()), 0);
    }
  }
}

TEST(ConnectionDataTest, TheKeyComesFromTheTimeOfStoring) {
  FixedClock clock;
  SetSystemClock(&clock);
  CConnectionData a, b;
  clock.now = 1700000000;  // some minute of some day
  a.SetPassword(platform::SecureString(u"same"));
  clock.now += 60 * 60 * 24 + 60;  // another day and minute
  b.SetPassword(platform::SecureString(u"same"));
  // The system clock is put back before the checks, so a failing expectation cannot leave the
  // fixed clock installed.
  SetSystemClock(nullptr);
  // The stored bytes differ because the minute and day changed, yet both decode to the same
  // password.
  EXPECT_NE(std::memcmp(a.ScrambledBytes().Data(), b.ScrambledBytes().Data(), 8), 0);
  EXPECT_EQ(a.Password(), b.Password());
  // ScrambleKey must be nonzero for every minute from 0 to 59 and every day from 1 to 31.
  for (int minute = 0; minute < 60; ++minute) {
    for (int day = 1; day <= 31; ++day) EXPECT_NE(ScrambleKey(minute, day), 0);
  }
}

TEST(ConnectionDataTest, ClearingKeepsTheIpAddress) {
  CConnectionData record;
  record.state = CConnectionData::kWithCredentials;
  record.address = u"srv";
  record.ipAddress = u"10.0.0.1";
  record.user = u"u";
  record.domain = u"d";
  record.SetPassword(platform::SecureString(u"pw"));
  record.Clear();
  EXPECT_EQ(record.state, CConnectionData::kAnonymous);
  EXPECT_EQ(record.address, u"");
  EXPECT_EQ(record.user, u"");
  EXPECT_EQ(record.domain, u"");
  EXPECT_FALSE(record.HasPassword());
  EXPECT_EQ(record.ipAddress, u"10.0.0.1");
}

}  // namespace
}  // namespace zor
