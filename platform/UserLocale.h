// The user's default user-interface language, as a 16-bit language id.
#pragma once

#include <cstdint>
#include <string_view>

namespace zor::platform {

// From LC_ALL, LC_MESSAGES or LANG (the first one set); 1033 (English, United States) when none
// names a language we know.
std::uint16_t UserDefaultLanguageId();
// The language id of a locale name such as "de_DE.UTF-8", "pt_BR" or "fr"; 0 when unknown.
std::uint16_t LanguageIdFromLocaleName(std::string_view name);

}  // namespace zor::platform
