// The program's text type and the one place where texts change encoding.
#pragma once

#include <string>
#include <string_view>

namespace zor {

// All texts are UTF-16, as lengths, hex forms and report files count UTF-16 code units.
using String = std::u16string;
using StringView = std::u16string_view;

String FromUtf8(std::string_view text);
std::string ToUtf8(StringView text);

// 8-bit text of the process locale (LC_CTYPE), as the C runtime's multibyte conversion reads it:
// the command line, file names and system texts of this computer, the terminal. Bytes the locale
// cannot read become U+FFFD; characters it cannot write become '?'.
String FromLocal(std::string_view text);
std::string ToLocal(StringView text);

// 8-bit text of the installation's code page (foundation/CodePage.h): the 8-bit logs, server
// texts, name table and server files of the ZOR servers. Writing gives '?' for a character the
// code page has no form for; ToEightBitExact then answers false.
String FromEightBit(std::string_view text);
std::string ToEightBit(StringView text);
bool ToEightBitExact(StringView text, std::string& out);

String FromWide(std::wstring_view text);
std::wstring ToWide(StringView text);

// Case-insensitive comparison as the C runtime's wide comparison does it (towlower per character).
int CompareNoCase(StringView a, StringView b);
inline bool EqualsNoCase(StringView a, StringView b) {
  return CompareNoCase(a, b) == 0;
}
String ToLowerCase(StringView text);
String ToUpperCase(StringView text);

}  // namespace zor
