// What the server proxy reads from the settings store: its busy retry count, whether the
// component runtime is enabled, and which interface type libraries are registered here.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

// "MaxWaitServerwhileBusy" of the client's installation key; 100 when missing or not above 0.
std::int32_t ReadProxyBusyRetryCount();
// "EnableDCOM" of HKLM "Software\Microsoft\Ole" is exactly "Y".
bool IsComponentRuntimeEnabled();

// Which versions of the server's type library are registered on this computer.
inline constexpr std::uint32_t kTypeLibrary71 = 8;  // generation 3 (win64)
inline constexpr std::uint32_t kTypeLibrary61 = 1;  // generation 2 (win32)
inline constexpr std::uint32_t kTypeLibrary53 = 4;  // generation 1 (win32)
inline constexpr std::uint32_t kTypeLibraryAnyNewer = 2;
std::uint32_t RegisteredTypeLibraries();

// Whether major.minor of the library is registered: the key's default value names a file that
// loads as that library with at least that version.
bool IsTypeLibraryRegistered(int major, int minor, bool win64);

}  // namespace zor
