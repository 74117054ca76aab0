// Installs a resolver of the installation's directories for the life of a test.
#pragma once

#include "foundation/InstallDirectoryResolver.h"

namespace zor::test {

class ScopedInstallDirectories {
 public:
  explicit ScopedInstallDirectories(const InstallDirectoryResolver& resolver) {
    SetInstallDirectoryResolver(&resolver);
  }
  ~ScopedInstallDirectories() { SetInstallDirectoryResolver(nullptr); }
  ScopedInstallDirectories(const ScopedInstallDirectories&) = delete;
  ScopedInstallDirectories& operator=(const ScopedInstallDirectories&) = delete;
};

}  // namespace zor::test
