// The 8-bit code page: how the 8-bit texts of the ZOR servers (8-bit day logs, 8-bit server texts,
// the name table, 8-bit server files) map to UTF-16. The servers write them in the code page of
// their computer, so the installation names it once and every 8-bit conversion follows it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/String.h"

namespace zor {

// The code page of a Western European server computer, used until another is chosen.
inline constexpr char16_t kDefaultCodePage[] = u"Windows-1252";

class CodePage {
 public:
  // The code page of a name: "UTF-8", a name the C library's converter knows ("Windows-1250",
  // "CP850", "ISO-8859-15", "CP932"), or a Windows code page number ("1252", "65001"). Null for
  // a name nobody knows, and for code pages that do not keep ASCII as it is (EBCDIC, UTF-16,
  // stateful ones), since lines, TABs and field marks are found by their ASCII bytes.
  static std::unique_ptr<CodePage> Make(StringView name);

  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage();

  const String& Name() const { return name_; }

  // Bytes the code page does not define read as the code point of the same number in a
  // single-byte code page (as the servers' own system reads them, so they write back unchanged),
  // else as U+FFFD.
  String Decode(std::string_view bytes) const;
  // False when a character has no 8-bit form: out then holds '?' in its place.
  bool Encode(StringView text, std::string& out) const;

 private:
  enum class Kind { Utf8, SingleByte, MultiByte };
  CodePage(String name, Kind kind, std::string converterName);
  bool BuildTable();
  void BuildReverse();
  bool KeepsAscii() const;

  String name_;
  Kind kind_;
  std::string converterName_;                                    // for the C library's converter
  std::array<char16_t, 256> toUnicode_{};                        // single-byte code pages
  std::vector<std::pair<char16_t, unsigned char>> fromUnicode_;  // sorted, above 0x7F
};

// Chooses the code page of every 8-bit conversion for the whole process. False, with the code
// page in use kept, when the name gives no code page (see CodePage::Make). Meant for start-up,
// before other threads read 8-bit text.
bool SetEightBitCodePage(StringView name);
// The name of the code page in use.
String EightBitCodePageName();
const CodePage& EightBitCodePage();

}  // namespace zor
