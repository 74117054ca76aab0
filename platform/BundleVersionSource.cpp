/*
 * Reads the "Key=Value" version texts of a resource bundle. Read opens the file, ReadBundleVersion
 * finds the version entry and maps the bundle's result codes onto the version source's, and
 * ParseVersionText splits the entry's bytes into entries.
 */
#include "platform/BundleVersionSource.h"

#include <new>

#include "platform/ResourceBundle.h"

namespace zor::platform {

// The bundle's codes line up with the version source's, so they pass through unchanged.
static_assert(kBundleBadFormat == kVersionBadFormat && kBundleNoMemory == kVersionNoMemory);

void ParseVersionText(std::string_view text, VersionEntries& out) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline empties the text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    // Only the first '=' splits, so a value may hold further '=' signs, and "Key=" keeps an empty
    // value.
    if (eq == std::string_view::npos || eq == 0) continue;
    out.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
  }
}

int ReadBundleVersion(const ResourceBundle& bundle, VersionEntries& out) {
  // Cleared first, so every failure leaves out empty.
  out.clear();
  std::span<const std::byte> data;
  switch (bundle.Find(kBundleVersionEntry, data)) {
    case 0:
      break;
    case kBundleNoEntry:
    case kBundleIsDirectory:
      // A directory of that name counts as no version entry at all.
      return kVersionAbsent;
    case kBundleNoMemory:
      return kVersionNoMemory;
    default:
      return kVersionBadFormat;
  }
  try {
    ParseVersionText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                     out);
  } catch (const std::bad_alloc&) {
    // No partial list is left after a failed allocation.
    out.clear();
    return kVersionNoMemory;
  }
  return 0;
}

int BundleVersionSource::Read(const std::string& path, VersionEntries& out) {
  out.clear();
  ResourceBundle bundle;
  if (int rc = bundle.Open(path)) return rc;
  return ReadBundleVersion(bundle, out);
}

}  // namespace zor::platform
