// Read-only values of the installed ZOR software and of the platform, with the defaults they have
// when missing.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "server/MessageIds.h"
#include "server/QrvGuardRegistry.h"

namespace zor {

// The client's configured servers, "Server9" first; empty when the key is missing.
std::vector<String> ReadClientServerList();
// The server proxy's busy retry count; 100 when missing or not above 0.
std::int32_t ReadBusyRetryCount();
// The local server's report log folder; empty when missing.
String ReadReportPath();
// The 8-bit code page of the ZOR servers: "CodePage" under the local machine's ZOR key, a name
// ("Windows-1252", "UTF-8", "CP850", ...) or a Windows code page number (as text or DWORD); empty
// when missing.
String ReadEightBitCodePage();
// Makes the installation's code page the one of every 8-bit conversion of the process (start-up
// does it before any 8-bit text is read). False when the value names no usable code page: the
// default stays, and `value` holds what the installation says (message kMsgUnknownCodePage).
bool UseInstalledCodePage(String& value);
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
