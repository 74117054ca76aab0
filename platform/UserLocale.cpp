/*
 * Maps POSIX locale names to 16-bit language ids through a fixed table, and picks the user's from
 * the environment.
 */
#include "platform/UserLocale.h"

#include <cstdlib>
#include <string>

namespace zor::platform {
namespace {

struct LocaleLanguage {
  const char* name;  // language, or language_territory
  std::uint16_t id;
};

// Territory-specific entries first, so that pt_PT and zh_CN win over the plain language.
constexpr LocaleLanguage kLanguages[] = {
    {"pt_PT", 2070}, {"pt_BR", 1046}, {"zh_CN", 2052}, {"en_US", 1033}, {"ar", 1025}, {"zh", 2052},
    {"cs", 1029},    {"da", 1030},    {"nl", 1043},    {"fi", 1035},    {"fr", 1036}, {"de", 1031},
    {"el", 1032},    {"hu", 1038},    {"it", 1040},    {"ja", 1041},    {"ko", 1042}, {"nb", 1044},
    {"no", 1044},    {"pl", 1045},    {"pt", 1046},    {"ro", 1048},    {"ru", 1049}, {"es", 3082},
    {"sv", 1053},    {"tr", 1055},    {"en", 1033},
};

}  // namespace

std::uint16_t LanguageIdFromLocaleName(std::string_view name) {
  // Codeset and modifier are cut first: "de_DE.UTF-8" becomes "de_DE", which has no exact entry,
  // so the second pass tries "de" and returns 1031.
  name = name.substr(0, name.find_first_of(".@"));
  for (const auto& l : kLanguages) {
    std::string_view n(l.name);
    if (name == n) return l.id;
  }
  std::string_view language = name.substr(0, name.find('_'));
  for (const auto& l : kLanguages) {
    if (language == l.name) return l.id;
  }
  return 0;
}

std::uint16_t UserDefaultLanguageId() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first non-empty variable decides alone: LC_ALL=C gives 0 and so 1033, even when LANG
    // names a known language.
    if (value && *value) {
      std::uint16_t id = LanguageIdFromLocaleName(value);
      return id ? id : 1033;
    }
  }
  return 1033;
}

}  // namespace zor::platform
