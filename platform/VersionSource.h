// Where the version texts of a module file come from: the ELF note of our executables today, the
// version entry of a resource bundle later.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace zor::platform {

// One "Key=Value" text of a version record.
struct VersionEntry {
  std::string key;
  std::string value;
};
using VersionEntries = std::vector<VersionEntry>;

// The first value stored under key (keys match without regard to ASCII case), or nullptr.
const std::string* FindVersionText(const VersionEntries& entries, std::string_view key);

// Errors of a version source besides the errno values of opening and reading the file.
inline constexpr int kVersionBadFormat = ENOEXEC;  // not a file of this kind, or a damaged one
inline constexpr int kVersionAbsent = ENODATA;     // the file carries no version record
inline constexpr int kVersionNoMemory = ENOMEM;

class VersionSource {
 public:
  virtual ~VersionSource() = default;

  // Reads the version texts of the file at path (8-bit, UTF-8) into out, replacing its content.
  // 0, or an errno-style code: ENOENT and the like from the file system, or one of the above.
  // A record that holds no texts is a success with no entries.
  virtual int Read(const std::string& path, VersionEntries& out) = 0;
};

// The source the program uses (the ELF note reader) unless a test installed another.
VersionSource& SystemVersionSource();
// Installs a source for the whole process (tests); nullptr restores the built-in one.
void SetSystemVersionSource(VersionSource* source);

}  // namespace zor::platform
