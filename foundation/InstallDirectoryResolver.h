// Where the installed software keeps its directories (the install location ids of CFileName). The
// host names them in its settings, which this layer does not read: the program hands a resolver
// over at start-up, and tests install their own.
#pragma once

#include "foundation/String.h"

namespace zor {

class InstallDirectoryResolver {
 public:
  virtual ~InstallDirectoryResolver() = default;
  // The directory of an install location id; empty when the installation names none.
  virtual String Resolve(int location) const = 0;
};

// Installs the resolver of the process; nullptr, as at the start, leaves every install location
// empty. The resolver must outlive its use.
void SetInstallDirectoryResolver(const InstallDirectoryResolver* resolver);
// The installed resolver, or nullptr.
const InstallDirectoryResolver* CurrentInstallDirectoryResolver();

}  // namespace zor
