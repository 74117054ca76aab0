/*
 * Holds one hive in memory as an ordered list of sections, each with its path components and its
 * values in stored order, and converts it to and from the registry-export text. Parse reads the
 * text line by line, checking encoding, the header, section and value syntax and duplicates
 * (compared on case-folded names), and fills keys_; Serialize writes the same form back, choosing
 * the quoted or hex(1) form for each string value. The Registry-style operations split their path
 * with SplitPath, find a section with FindSection and treat a key as present when any section's
 * path starts with it, so a key may exist without a section of its own until CreateKey or SetValue
 * adds one through AddSection. Every name comparison goes through SameName.
 */
#include "platform/RegistryHiveFile.h"

#include <locale.h>
#include <wctype.h>

#include <new>
#include <unordered_set>

#include "foundation/String.h"

namespace zor::platform {
namespace {

// Case folding must not depend on the process locale: a name that two processes fold differently
// would make a hive look damaged (a name listed twice) to one of them.
locale_t FoldLocale() {
  // Created once, on first use, as a function static, and never freed. When newlocale fails the
  // result is a null locale, which Fold checks for.
  static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t Fold(char32_t c) {
  // ASCII is folded by hand so that it never depends on the locale being available: 'q' (0x71)
  // becomes 0x71 - 0x20 = 0x51, 'Q'.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  locale_t loc = FoldLocale();
  // Without the locale, non-ASCII code points stay as they are, which is still the same in every
  // process where creation failed.
  if (loc == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), loc));
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Reads the code point at i (which must be below s.size()) and moves i past it: two units for a
// valid surrogate pair, one otherwise, so a lone surrogate comes back as itself.
char32_t NextCodePoint(std::u16string_view s, std::size_t& i) {
  char32_t c = s[i++];
  if (IsHighSurrogate(static_cast<char16_t>(c)) && i < s.size() && IsLowSurrogate(s[i])) {
    // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 + 0x200 = 0x1F600.
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  }
  return c;
}

// The folded sequence is what Parse puts in its duplicate sets; two names produce equal sequences
// exactly when SameName calls them equal, since both fold one code point at a time.
std::u32string Folded(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(Fold(NextCodePoint(s, i)));
  return out;
}

struct U32Hash {
  std::size_t operator()(const std::u32string& s) const {
    return std::hash<std::u32string_view>()(std::u32string_view(s));
  }
};

// Whether a text can stand between quotes on one line: no control character but tab (line
// breaks would split the line, the rest would not survive a hand edit) and no lone surrogate
// (UTF-8 cannot carry it).
bool Quotable(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c < 0x20 && c != u'\t') return false;
    if (IsHighSurrogate(c)) {
      if (i + 1 >= s.size() || !IsLowSurrogate(s[i + 1])) return false;
      // Skips the low half of a valid pair so the next pass does not take it for a lone low
      // surrogate.
      ++i;
    } else if (IsLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

// Splits a key path into its components; runs of backslashes count as one, and leading or trailing
// ones are dropped. False when a component could not be stored.
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  // The `<=` lets one more pass run after a trailing backslash; its empty piece is dropped by `end
  // > start`, so u"A\\\\B\\" gives the parts A and B. An empty path gives no parts, which Exists
  // takes for the hive itself.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) {
      std::u16string_view part = path.substr(start, end - start);
      // One component that has no quoted form fails the whole path; callers turn that into not
      // found or an invalid parameter.
      if (!Quotable(part)) return false;
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

bool SameParts(const std::vector<std::u16string>& key,
               const std::vector<std::u16string_view>& parts, std::size_t count) {
  // Both vectors must hold at least count entries; callers check sizes first.
  for (std::size_t i = 0; i < count; ++i) {
    if (!RegistryHiveFile::SameName(key[i], parts[i])) return false;
  }
  return true;
}

bool IsPrefixOf(const std::vector<std::u16string_view>& parts, const RegistryHiveFile::Key& key) {
  // True when parts names the key itself or one of its ancestors: {a} is a prefix of the key {A,
  // b}.
  return key.parts.size() >= parts.size() && SameParts(key.parts, parts, parts.size());
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the number of continuation bytes. Bytes 80 to C1 and F5 and above cannot
    // start a sequence; C0 and C1 would only start overlong two-byte forms.
    int extra = b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    // i + extra must still index into s, so a sequence cut off by the end of the line fails.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
    for (int k = 1; k <= extra; ++k) {
      auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and fails as overlong; ED A0 80 decodes to 0xD800 and
    // fails as a surrogate.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[i] == '"'; i ends behind the closing quote.
bool ReadQuoted(std::string_view line, std::size_t& i, std::string& out, std::string& reason) {
  out.clear();
  for (++i; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\') {
      // Only a backslash or a quote may follow a backslash, the two that AppendEscaped writes;
      // "a\n" (backslash, n) fails.
      if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"')) {
        reason = "unknown escape after a backslash (only \\\\ and \\\" are escapes)";
        return false;
      }
      // The escaped character is kept literally, so an escaped quote does not end the text.
      c = line[++i];
    }
    out.push_back(c);
  }
  // Reached when the line ends inside the quotes.
  reason = "closing quote missing";
  return false;
}

bool ReadDword(std::string_view digits, std::uint32_t& out) {
  // Exactly eight digits, so the shifts cannot lose bits: "0000001e" gives 30, while "1e" fails.
  if (digits.size() != 8) return false;
  out = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return false;
    out = (out << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

// hex(1): UTF-16LE code units as comma-separated byte pairs; one terminating zero is dropped.
bool ReadHexText(std::string_view list, std::u16string& out, std::string& reason) {
  std::string bytes;
  std::size_t i = 0;
  while (i < list.size()) {
    // Each byte must be exactly two hex digits; "4,00" fails here.
    if (i + 2 > list.size() || HexDigit(list[i]) < 0 || HexDigit(list[i + 1]) < 0) {
      reason = "hex(1) bytes must be two hex digits each";
      return false;
    }
    bytes.push_back(static_cast<char>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
    i += 2;
    if (i < list.size()) {
      // A comma must follow each byte except the last, and a trailing comma fails: "41,00," is
      // refused.
      if (list[i] != ',' || i + 1 == list.size()) {
        reason = "hex(1) bytes must be separated by single commas";
        return false;
      }
      ++i;
    }
  }
  // Two bytes make one code unit; "41,00,42" fails here.
  if (bytes.size() % 2 != 0) {
    reason = "hex(1) text has an odd number of bytes";
    return false;
  }
  out.clear();
  for (std::size_t k = 0; k < bytes.size(); k += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                        (static_cast<unsigned char>(bytes[k + 1]) << 8)));
  }
  // The header's example 41,00,0a,00,42,00,00,00 gives the units 0041 000A 0042 0000 and, after
  // this drop, "A", LF, "B". Only one zero is removed, so a text that itself ends in a zero unit
  // keeps it, because AppendHexText always adds its own terminator. An empty list gives an empty
  // text.
  if (!out.empty() && out.back() == 0) out.pop_back();
  return true;
}

void AppendEscaped(std::string& out, std::u16string_view text) {
  // Escaping works on the UTF-8 bytes; backslash and quote are ASCII and cannot occur inside a
  // multi-byte sequence, so each one found is a real character.
  for (char c : ToUtf8(text)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
}

void AppendHexText(std::string& out, std::u16string_view text) {
  static const char kDigits[] = "0123456789abcdef";
  out += "hex(1):";
  auto byte = [&](unsigned b) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  };
  // Each code unit is written low byte first: "A" becomes hex(1):41,00 followed by the terminator.
  for (char16_t c : text) {
    byte(c & 0xFF);
    out.push_back(',');
    byte(c >> 8);
    out.push_back(',');
  }
  // The terminating zero unit that ReadHexText drops again.
  out += "00,00";
}

}  // namespace

// Folds and compares one code point at a time; names of different code-point length differ. "Ab"
// and "aB" match, and a lone surrogate matches only the same lone surrogate.
bool RegistryHiveFile::SameName(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (Fold(NextCodePoint(a, i)) != Fold(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

long RegistryHiveFile::Parse(std::string_view bytes, RegistryHiveFile& out, HiveParseError* error) {
  // Cleared first so that every failure, including the first line, leaves out empty.
  out.keys_.clear();
  std::size_t lineNo = 0;
  // Each failure clears what was parsed so far, records the current 1-based line when an error is
  // asked for, and gives kRegBadDb.
  auto fail = [&](std::string reason) {
    out.keys_.clear();
    if (error != nullptr) {
      error->line = lineNo;
      error->reason = std::move(reason);
    }
    return kRegBadDb;
  };
  try {
    // An empty input is an empty hive, accepted before any header check.
    if (bytes.empty()) return kRegOk;
    // A fixed three-byte prefix is skipped when present, so the header comparison still sees the
    // header text.
    std::size_t pos = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::unordered_set<std::u32string, U32Hash> sections;
    std::unordered_set<std::u32string, U32Hash> names;  // of the current section
    Key* current = nullptr;
    std::string text;
    std::string reason;
    // The `<=` reads a last line that has no newline; after a final newline it reads one empty
    // line, which the blank check skips.
    while (pos <= bytes.size()) {
      std::size_t nl = bytes.find('\n', pos);
      if (nl == std::string_view::npos) nl = bytes.size();
      std::string_view line = bytes.substr(pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      // The CR is removed before the control-character check, so CR LF endings pass while a CR
      // anywhere else fails.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!ValidUtf8(line)) return fail("not valid UTF-8");
      for (char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail("control character");
      }
      if (lineNo == 1) {
        // The header must match exactly on the first line, with no leading spaces.
        if (line != kHeader) return fail("first line is not \"" + std::string(kHeader) + "\"");
        continue;
      }
      // Blank lines and lines made of spaces and tabs are skipped; a comment needs ';' in the
      // first column, and an indented ';' falls through to "unexpected text".
      if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == ';') continue;

      if (line[0] == '[') {
        // Size 3 is the least that leaves one character between the brackets; "[]" fails.
        if (line.size() < 3 || line.back() != ']') return fail("section must be [key\\path]");
        std::u16string path = FromUtf8(line.substr(1, line.size() - 2));
        Key key;
        std::size_t start = 0;
        // Unlike SplitPath, an empty component fails here, so a doubled, leading or trailing
        // backslash in a section is refused; section names have no escapes.
        while (start <= path.size()) {
          std::size_t end = path.find(u'\\', start);
          if (end == std::u16string::npos) end = path.size();
          if (end == start) return fail("empty key name in the section's path");
          key.parts.push_back(path.substr(start, end - start));
          start = end + 1;
        }
        std::u32string folded;
        // Each folded part ends in a backslash, so "[A\b]" and "[a\B]" give the same key and the
        // second is refused.
        for (const auto& part : key.parts) folded += Folded(part) + U'\\';
        if (!sections.insert(std::move(folded)).second) return fail("key listed twice");
        out.keys_.push_back(std::move(key));
        // The pointer into keys_ is used only until the next section; adding values to it does not
        // move keys_.
        current = &out.keys_.back();
        // Value-name duplicates are checked per section.
        names.clear();
        continue;
      }

      if (line[0] != '"' && line[0] != '@') return fail("unexpected text");
      if (current == nullptr) return fail("value outside a section");
      Value value;
      // For '@' the '=' must follow directly, and the name stays empty, which marks the default
      // value.
      std::size_t i = 1;
      if (line[0] == '"') {
        i = 0;
        if (!ReadQuoted(line, i, text, reason)) return fail(reason);
        // Refused so that "" cannot stand for the default value next to an @ line.
        if (text.empty()) return fail("empty value name (the default value is written @)");
        value.name = FromUtf8(text);
      }
      if (i >= line.size() || line[i] != '=') return fail("'=' expected after the value name");
      std::string_view data = line.substr(i + 1);
      if (!data.empty() && data[0] == '"') {
        std::size_t k = 0;
        if (!ReadQuoted(data, k, text, reason)) return fail(reason);
        // The quoted data must end the line; even trailing spaces fail.
        if (k != data.size()) return fail("text after the closing quote");
        value.value.type = RegType::String;
        value.value.text = FromUtf8(text);
      } else if (data.substr(0, 6) == "dword:") {
        value.value.type = RegType::Dword;
        if (!ReadDword(data.substr(6), value.value.dword)) {
          return fail("dword needs exactly 8 hex digits");
        }
      } else if (data.substr(0, 7) == "hex(1):") {
        // hex(1) gives an ordinary string value, the same type a quoted text gives.
        value.value.type = RegType::String;
        if (!ReadHexText(data.substr(7), value.value.text, reason)) return fail(reason);
      } else {
        return fail("unknown value type (a quoted text, dword: or hex(1): expected)");
      }
      // The default value folds to an empty sequence, so two @ lines in one section collide too.
      if (!names.insert(Folded(value.name)).second) return fail("value listed twice");
      current->values.push_back(std::move(value));
    }
    return kRegOk;
  } catch (const std::bad_alloc&) {
    out.keys_.clear();
    if (error != nullptr) {
      error->line = lineNo;
      error->reason = "out of memory";
    }
    return kRegOutOfMemory;
  }
}

// Writes the header, a blank line, then each section followed by its values and a blank line.
// Section names are written without escapes, as Parse reads them. Comments of a parsed file are
// not kept.
std::string RegistryHiveFile::Serialize() const {
  std::string out(kHeader);
  out += "\n\n";
  for (const Key& key : keys_) {
    out.push_back('[');
    for (std::size_t i = 0; i < key.parts.size(); ++i) {
      if (i > 0) out.push_back('\\');
      out += ToUtf8(key.parts[i]);
    }
    out += "]\n";
    for (const Value& v : key.values) {
      if (v.name.empty()) {
        out.push_back('@');
      } else {
        out.push_back('"');
        AppendEscaped(out, v.name);
        out.push_back('"');
      }
      out.push_back('=');
      if (v.value.type == RegType::Dword) {
        static const char kDigits[] = "0123456789abcdef";
        out += "dword:";
        // Eight lowercase hex digits, high nibble first: 30 becomes dword:0000001e, the form
        // ReadDword needs.
        for (int shift = 28; shift >= 0; shift -= 4)
          out.push_back(kDigits[(v.value.dword >> shift) & 15]);
      } else if (Quotable(v.value.text)) {
        out.push_back('"');
        AppendEscaped(out, v.value.text);
        out.push_back('"');
      } else {
        AppendHexText(out, v.value.text);
      }
      out.push_back('\n');
    }
    out.push_back('\n');
  }
  return out;
}

const RegistryHiveFile::Key* RegistryHiveFile::FindSection(
    const std::vector<std::u16string_view>& parts) const {
  for (const Key& key : keys_) {
    // An exact match of the whole path, not a prefix; the first matching section is returned.
    if (key.parts.size() == parts.size() && SameParts(key.parts, parts, parts.size())) return &key;
  }
  return nullptr;
}

RegistryHiveFile::Key* RegistryHiveFile::FindSection(
    const std::vector<std::u16string_view>& parts) {
  // Runs the const lookup and removes const from its result; the object is non-const in this
  // overload.
  return const_cast<Key*>(static_cast<const RegistryHiveFile*>(this)->FindSection(parts));
}

bool RegistryHiveFile::Exists(const std::vector<std::u16string_view>& parts) const {
  // No components name the hive root, which always exists.
  if (parts.empty()) return true;
  for (const Key& key : keys_) {
    if (IsPrefixOf(parts, key)) return true;
  }
  return false;
}

// The new section goes before the first section that is this key or lies below it, else at the
// end: adding A\B to [A\B\C] puts it first. The returned reference is into keys_ and lasts only
// until keys_ changes again.
RegistryHiveFile::Key& RegistryHiveFile::AddSection(const std::vector<std::u16string_view>& parts) {
  Key key;
  key.parts.assign(parts.begin(), parts.end());
  // Before its first sub key, so that a parent reads before its children in the file.
  auto at = keys_.begin();
  while (at != keys_.end() && !IsPrefixOf(parts, *at)) ++at;
  return *keys_.insert(at, std::move(key));
}

long RegistryHiveFile::OpenKey(std::u16string_view path) const {
  std::vector<std::u16string_view> parts;
  // A path with a component that has no quoted form reads as not found.
  return SplitPath(path, parts) && Exists(parts) ? kRegOk : kRegNotFound;
}

long RegistryHiveFile::CreateKey(std::u16string_view path, bool* changed) {
  if (changed != nullptr) *changed = false;
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kRegInvalidParameter;
  // A key that exists only through sections below it gets no section of its own here, and changed
  // stays false.
  if (Exists(parts)) return kRegOk;
  AddSection(parts);
  if (changed != nullptr) *changed = true;
  return kRegOk;
}

long RegistryHiveFile::QueryValue(std::u16string_view path, std::u16string_view name,
                                  RegValue& out) const {
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kRegNotFound;
  const Key* key = FindSection(parts);
  if (key == nullptr) return kRegNotFound;
  for (const Value& v : key->values) {
    // The first value whose name matches is returned; an empty name finds the default value.
    if (SameName(v.name, name)) {
      out = v.value;
      return kRegOk;
    }
  }
  return kRegNotFound;
}

long RegistryHiveFile::SetValue(std::u16string_view path, std::u16string_view name,
                                const RegValue& value) {
  std::vector<std::u16string_view> parts;
  // An empty path is refused since values cannot live on the hive root; the name is checked
  // because names have no hex form to fall back on.
  if (!SplitPath(path, parts) || parts.empty() || !Quotable(name)) return kRegInvalidParameter;
  if (value.type != RegType::String && value.type != RegType::Dword) return kRegInvalidParameter;
  // Only an existing key takes values; a key that exists only through sections below it gets its
  // own section now.
  if (!Exists(parts)) return kRegNotFound;
  Key* key = FindSection(parts);
  if (key == nullptr) key = &AddSection(parts);
  for (Value& v : key->values) {
    if (SameName(v.name, name)) {
      // An existing value keeps its place and the case of its stored name; only its data changes.
      v.value = value;
      return kRegOk;
    }
  }
  // New values are appended, keeping the stored order that EnumValue reports.
  key->values.push_back(Value{std::u16string(name), value});
  return kRegOk;
}

long RegistryHiveFile::DeleteValue(std::u16string_view path, std::u16string_view name) {
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kRegNotFound;
  Key* key = FindSection(parts);
  if (key == nullptr) return kRegNotFound;
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (SameName(it->name, name)) {
      key->values.erase(it);
      // Returns at once after the erase, so the invalidated iterator is never advanced.
      return kRegOk;
    }
  }
  return kRegNotFound;
}

long RegistryHiveFile::EnumValue(std::u16string_view path, std::uint32_t index,
                                 std::u16string& name) const {
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts) || !Exists(parts)) return kRegNotFound;
  const Key* key = FindSection(parts);
  // A key that exists only through sections below it has no values and answers kRegNoMoreItems,
  // like a key whose values are used up.
  if (key == nullptr || index >= key->values.size()) return kRegNoMoreItems;
  name = key->values[index].name;
  return kRegOk;
}

}  // namespace zor::platform
