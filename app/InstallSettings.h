// Read-only values of the installed ZOR software and of the platform, with the defaults they have
// when missing.
#pragma once

#include <cstdint>
#include <vector>

#include "app/QrvGuardRegistry.h"
#include "foundation/String.h"

namespace zor {

// The client's configured servers, "Server9" first; empty when the key is missing.
std::vector<String> ReadClientServerList();
// The server proxy's busy retry count; 100 when missing or not above 0.
std::int32_t ReadBusyRetryCount();
// The local server's report log folder; empty when missing.
String ReadReportPath();
// The configuration tool's default server; empty when missing.
String ReadDefaultServer();
// Whether the component runtime is enabled: "EnableDCOM" is exactly "Y".
bool IsDcomEnabled();
// The file of a registered type library, the default value of
// "TypeLib\<libraryId>\<major>.<minor>\0\win64" ("win32" for the 32-bit library); empty when none.
String ReadTypeLibraryFile(StringView libraryId, int major, int minor, bool win64 = true);

// Where a product keeps its install directories below its local-machine key.
enum class InstallDirectoryKey { InstallInfoDirectories, InstallData };
// "CommonRoot", "DataRoot" or "ProgramRoot" of a product; empty when missing.
String ReadInstallDirectory(InstallProduct product, InstallDirectoryKey key, StringView valueName,
                            std::uint32_t extraAccess = 0);

}  // namespace zor
