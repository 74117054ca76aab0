// Type libraries: a small descriptor file that the program ships for each interface library it
// uses, named by the library's registration keys (HKCR "TypeLib\<id>\<major>.<minor>\0\win64").
//
// A descriptor is UTF-8 text of "Key=Value" lines; "#" starts a comment line:
//   ZorTypeLibrary=1
//   LibraryId={B94B8CC5-65AD-46EC-A98C-0FC80292D568}
//   Version=7.1
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/String.h"
#include "platform/ComponentRuntime.h"

namespace zor::platform {

// The library could not be loaded: the file is missing, unreadable or no descriptor.
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4Au);

struct TypeLibraryAttributes {
  Guid libraryId;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

// Reads descriptor text; false when the marker line, the library id or the version is missing or
// malformed.
bool ParseTypeLibraryDescriptor(std::string_view text, TypeLibraryAttributes* attributes);
// Loads the descriptor at path without registering anything. S_OK or TYPE_E_CANTLOADLIBRARY.
HRESULT LoadTypeLibraryFile(const String& path, TypeLibraryAttributes* attributes);
// The descriptor text of a library, as the setup writes it.
std::string TypeLibraryDescriptorText(const TypeLibraryAttributes& attributes);

}  // namespace zor::platform
