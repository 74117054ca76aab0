#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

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

// What the Secret Service's library reports, as the host error a failed save is shown with: a
// keyring whose prompt to make or unlock it was dismissed is not a store out of reach.
TEST(SecretServiceStoreTest, TellsADismissedKeyringFromAStoreOutOfReach) {
  struct Row {
    const char* name;
    GQuark domain;
    int code;
    std::int32_t error;
  };
  const Row rows[] = {
      // The "new keyring" prompt cancelled: the library then asks a collection that is not there.
      {"NoKeyringMade", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, ECANCELED},
      {"NoSuchObject", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, ECANCELED},
      {"StaysLocked", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, ECANCELED},
      {"CollectionGone", SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, ECANCELED},
      {"Cancelled", G_IO_ERROR, G_IO_ERROR_CANCELLED, ECANCELED},
      {"NoServiceOnTheBus", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, ECONNREFUSED},
      {"BusGone", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, ECONNREFUSED},
      {"NoBusToStart", G_SPAWN_EXIT_ERROR, 1, ECONNREFUSED},
      {"BusRefusesTheProgram", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, EACCES},
      {"ServiceConfused", SECRET_ERROR, SECRET_ERROR_PROTOCOL, EIO},
      {"Other", G_FILE_ERROR, G_FILE_ERROR_NOSPC, EIO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SecretServiceError(row.domain, row.code), row.error);
  }
}

}  // namespace
}  // namespace zor::platform
