#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/CredentialStore.h"
#include "platform/SecretServiceStore.h"

namespace zor::platform {
namespace {

TEST(CredentialStoreTest, FilterMatchesWholeNamesOrPrefixes) {
  EXPECT_TRUE(MatchesCredentialFilter(u"TALVO_srv", u"talvo_SRV"));
  EXPECT_FALSE(MatchesCredentialFilter(u"TALVO_srv", u"TALVO_srv2"));
  EXPECT_TRUE(MatchesCredentialFilter(u"TALVO_*", u"TALVO_srv2"));
  EXPECT_FALSE(MatchesCredentialFilter(u"TALVO_*", u"OTHER_srv"));
}

// Sets an environment variable for the life of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Without a reachable Secret Service nothing is saved: the failed-write path of the store.
TEST(SecretServiceStoreTest, AnUnreachableServiceFailsTheWriteAndFindsNothing) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zor-test-bus");
  SecretServiceStore store;
  StoredCredential credential;
  credential.targetName = u"TALVO_srv";
  credential.userName = u"EU\\user1";
  credential.password = SecureString(u"pw");
  EXPECT_EQ(store.Write(credential), ECONNREFUSED);
  std::vector<StoredCredential> found(1);
  EXPECT_EQ(store.Enumerate(u"TALVO_srv", found), ECONNREFUSED);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace zor::platform
