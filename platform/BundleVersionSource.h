// The version record of a resource bundle: its entry "version", one "Key=Value" text per line,
// the same texts that the version note of our executables carries.
#pragma once

#include <string>
#include <string_view>

#include "platform/VersionSource.h"

namespace zor::platform {

class ResourceBundle;

inline constexpr char kBundleVersionEntry[] = "version";

// Appends the "Key=Value" lines of a version entry to out. Lines end in LF or CR LF; empty lines
// and lines without a key are passed over.
void ParseVersionText(std::string_view text, VersionEntries& out);

// The version texts of a parsed bundle into out, replacing its content.
// 0, kVersionAbsent (no version entry), kVersionBadFormat (an entry that cannot be read, such as
// a compressed one) or kVersionNoMemory.
int ReadBundleVersion(const ResourceBundle& bundle, VersionEntries& out);

class BundleVersionSource final : public VersionSource {
 public:
  // Besides the codes of ReadBundleVersion: the errno of opening or reading the file, and
  // kVersionBadFormat for a file that is not a bundle.
  int Read(const std::string& path, VersionEntries& out) override;
};

}  // namespace zor::platform
