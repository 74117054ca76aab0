// Where the current user's own data lives when no installation names a folder for it.
#pragma once

#include <string>

namespace zor::platform {

// "$XDG_DATA_HOME/talvo", or "~/.local/share/talvo" when that variable is unset or not an
// absolute path; no trailing "/". Empty when no home folder is known.
std::string UserDataFolder();

}  // namespace zor::platform
