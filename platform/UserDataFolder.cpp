/*
 * Builds the user's data folder from XDG_DATA_HOME, or else from the home folder plus
 * ".local/share". The home folder comes from HOME, then from the password database. The result
 * always ends in "/talvo".
 */
#include "platform/UserDataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zor::platform {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // A HOME that is not absolute is ignored, and the user's password entry is asked instead.
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string UserDataFolder() {
  std::string base;
  // A relative value is not to be used, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    base = home + "/.local/share";
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/talvo";
}

}  // namespace zor::platform
