/*
 * Reads and writes type library descriptors. ParseTypeLibraryDescriptor walks the text line by
 * line and accepts it only with the marker, the id and the version. LoadTypeLibraryFile reads a
 * file of at most kMaxDescriptorBytes and hands it to the parser. TypeLibraryDescriptorText writes
 * back exactly the three lines the parser requires.
 */
#include "platform/TypeLibrary.h"

#include <string>

#include "platform/FileSystem.h"

namespace zor::platform {
namespace {

// Descriptors are a few lines; anything larger is not one.
constexpr std::size_t kMaxDescriptorBytes = 4096;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A trailing '\r' is dropped, so files with CRLF line ends parse the same way.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A decimal number of 1 to 5 digits up to 65535.
bool ParseNumber(std::string_view s, std::uint16_t* out) {
  // Five digits at most keep n below 100000, so it cannot overflow; "65536" passes the digit check
  // and fails the range check.
  if (s.empty() || s.size() > 5) return false;
  std::uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n > 0xFFFF) return false;
  *out = static_cast<std::uint16_t>(n);
  return true;
}

}  // namespace

bool ParseTypeLibraryDescriptor(std::string_view text, TypeLibraryAttributes* attributes) {
  bool marker = false, haveId = false, haveVersion = false;
  TypeLibraryAttributes parsed;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // Blank lines and '#' lines are skipped, while a line without '=' rejects the whole text.
    // Unknown keys are ignored, and a repeated key overwrites the earlier value.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "ZorTypeLibrary") {
      if (value != "1") return false;
      marker = true;
    } else if (key == "LibraryId") {
      const auto id = Guid::Parse(value);
      if (!id) return false;
      parsed.libraryId = *id;
      haveId = true;
    } else if (key == "Version") {
      // "7.1" gives major 7 and minor 1; "7" has no dot and fails; "7.1.2" fails because "1.2" is
      // not all digits.
      const std::size_t dot = value.find('.');
      if (dot == std::string_view::npos) return false;
      if (!ParseNumber(value.substr(0, dot), &parsed.major) ||
          !ParseNumber(value.substr(dot + 1), &parsed.minor)) {
        return false;
      }
      haveVersion = true;
    }
  }
  if (!marker || !haveId || !haveVersion) return false;
  // With a null attributes pointer the call only checks the text.
  if (attributes) *attributes = parsed;
  return true;
}

HRESULT LoadTypeLibraryFile(const String& path, TypeLibraryAttributes* attributes) {
  if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
  std::string text;
  // Any nonzero code from reading the file is reported as TYPE_E_CANTLOADLIBRARY, just like a text
  // that is not a descriptor.
  if (ReadWholeFile(ToUtf8(path), text, kMaxDescriptorBytes) != 0 ||
      !ParseTypeLibraryDescriptor(text, attributes)) {
    return TYPE_E_CANTLOADLIBRARY;
  }
  return S_OK;
}

std::string TypeLibraryDescriptorText(const TypeLibraryAttributes& attributes) {
  return "ZorTypeLibrary=1\nLibraryId=" + attributes.libraryId.ToString() +
         "\nVersion=" + std::to_string(attributes.major) + "." + std::to_string(attributes.minor) +
         "\n";
}

}  // namespace zor::platform
