// Hex-coded UTF-16: four hexadecimal digits per code unit, low byte first ("4100" is "A").
#pragma once

#include <string>
#include <string_view>

#include "foundation/String.h"

namespace zor {

std::string EncodeHexUtf16(StringView text);
// Stops at the first incomplete group; a character that is not a hexadecimal digit counts as 0,
// and a group that decodes to 0 adds nothing.
String DecodeHexUtf16(std::string_view hex);
// The same into `out`, whose storage is kept for the next text.
void DecodeHexUtf16(std::string_view hex, String& out);

}  // namespace zor
