/*
 * Looks up version texts by key, and supplies the process-wide version source: the module reader
 * unless a test installed another.
 */
#include "platform/VersionSource.h"

#include <algorithm>

#include "platform/ModuleVersionSource.h"

namespace zor::platform {
namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  // Only A to Z are folded, so keys with other letters must match byte for byte.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

VersionSource* g_installed = nullptr;

}  // namespace

const std::string* FindVersionText(const VersionEntries& entries, std::string_view key) {
  for (const VersionEntry& entry : entries) {
    if (EqualsAsciiNoCase(entry.key, key)) return &entry.value;
  }
  return nullptr;
}

VersionSource& SystemVersionSource() {
  // Executables carry an ELF note, language modules a bundle entry: the content decides.
  static ModuleVersionSource module;
  // The installed source is not owned here; with nullptr installed, the module reader answers.
  return g_installed ? *g_installed : module;
}

void SetSystemVersionSource(VersionSource* source) {
  g_installed = source;
}

}  // namespace zor::platform
