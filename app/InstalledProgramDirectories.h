// The installation's directories of start-up: those the machine's settings name, and, where they
// name no program folder, the data folder of the installed program, so that its language modules
// are found and offered as they are in a ZOR installation's program folder.
#pragma once

#include "foundation/InstallDirectoryResolver.h"
#include "foundation/String.h"
#include "server/RegistryInstallDirectories.h"

namespace zor {

class InstalledProgramDirectories final : public InstallDirectoryResolver {
 public:
  explicit InstalledProgramDirectories(String programPath);
  String Resolve(int location) const override;

 private:
  RegistryInstallDirectories settings_;
  String dataFolder_;  // empty in a build, which keeps the data beside its programs
};

}  // namespace zor
