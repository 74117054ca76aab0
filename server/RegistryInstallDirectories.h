// The installation's directories as the local machine's settings name them: the "CommonRoot",
// "DataRoot" and "ProgramRoot" values of each product's keys. Start-up installs it for CFileName.
#pragma once

#include "foundation/InstallDirectoryResolver.h"

namespace zor {

class RegistryInstallDirectories final : public InstallDirectoryResolver {
 public:
  // The string value of the location's key; empty when the key or value is missing or not text,
  // and for an id that is no install location.
  String Resolve(int location) const override;
};

}  // namespace zor
