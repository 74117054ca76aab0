/*
 * Resolves directories by the machine settings first; only the program root falls back to the
 * installed program's data folder.
 */
#include "app/InstalledProgramDirectories.h"

#include <utility>

#include "foundation/FileName.h"
#include "platform/InstalledDataFolder.h"

namespace zor {

InstalledProgramDirectories::InstalledProgramDirectories(String programPath)
    : dataFolder_(FromLocal(platform::InstalledDataFolder(ToLocal(programPath)))) {}

String InstalledProgramDirectories::Resolve(int location) const {
  String directory = settings_.Resolve(location);
  // When the data folder is also empty, the program root stays empty.
  if (directory.empty() && location == CFileName::kOvkProgramRoot) directory = dataFolder_;
  return directory;
}

}  // namespace zor
