/*
 * Derives the data folder from the program's own folder plus a build-configurable relative path,
 * returning it only when that directory exists.
 */
#include "platform/InstalledDataFolder.h"

#include <filesystem>

#include "platform/FileSystem.h"

#ifndef ZOR_DATA_FROM_BIN
#define ZOR_DATA_FROM_BIN "../share/zor-monitor"
#endif

namespace zor::platform {

std::string InstalledDataFolder(const std::string& programPath) {
  const std::size_t slash = programPath.rfind('/');
  // A bare program name has no folder to start from.
  if (slash == std::string::npos) return std::string();
  // Lexically only, so that messages name /usr/share/..., not /usr/bin/../share/...
  const std::string folder =
      std::filesystem::path(programPath.substr(0, slash + 1) + ZOR_DATA_FROM_BIN + "/")
          .lexically_normal()
          .string();
  return IsDirectory(folder) ? folder : std::string();
}

}  // namespace zor::platform
