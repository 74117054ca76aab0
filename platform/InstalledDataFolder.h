// Where an installed program finds the data it loads (language modules, type library
// descriptors): share/zor-monitor/ relative to the program's bin/ folder, as the install rules put
// them. A build keeps them beside its programs and has no such folder.
#pragma once

#include <string>

namespace zor::platform {

// The data folder of the program at programPath, with a trailing '/'; empty when it is not there.
std::string InstalledDataFolder(const std::string& programPath);

}  // namespace zor::platform
