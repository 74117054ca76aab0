// What a fresh installation needs before the monitor can reach any server: the descriptor files
// of the server's type libraries, their registration under HKCR, and the component runtime
// switched on under HKLM. Every step leaves what is already right as it is, so the setup can run
// again at any time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/Registry.h"

namespace zor::tools {

struct TypeLibraryFile {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  bool win64 = false;
  const char* fileName = "";
};

// The versions the monitor looks for: 7.1 (win64), 6.1 and 5.3 (win32).
std::span<const TypeLibraryFile> ServerTypeLibraries();

// "TypeLib\{<library id>}\7.1\0\win64" (win32 for the 32-bit ones), below HKCR.
String TypeLibraryKey(const TypeLibraryFile& library);

// The folder as the registration names it: absolute, without "." or ".." parts.
std::string AbsoluteFolder(const std::string& folder);

// What the setup did, one line each, for the user to read.
using SetupReport = std::vector<std::string>;

// Writes each descriptor that is missing from `folder` or does not load as its library (the
// folder is made when missing; a file is replaced through a temporary file and a rename). False
// with `error` when a file cannot be written.
bool WriteTypeLibraryDescriptors(const std::string& folder, SetupReport& report,
                                 std::string& error);

// Registers the descriptors of `folder` (by absolute path) and sets "EnableDCOM" to "Y". Values
// that already hold what is wanted are not written again. 0, or the registry's error with `error`
// naming the value that could not be written.
long RegisterComponentRuntime(platform::Registry& registry, const std::string& folder,
                              SetupReport& report, std::string& error);

}  // namespace zor::tools
