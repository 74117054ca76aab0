/*
 * Decides whether the report's output is the same file, by device and inode, as the definition or
 * any day log from `from` to `to`; the output is looked up without following a link.
 */
#include "reporting/ReportOutputCheck.h"

#include <string>

#include "platform/FileSystem.h"

namespace zor {
namespace {

// The path itself, or the file it leads to, is the file of `entry`.
bool IsFile(const platform::FileStatus& entry, const String& path) {
  if (path.empty()) return false;
  const std::string native = ToUtf8(path);
  platform::FileSystem& files = platform::SystemFileSystem();
  platform::FileStatus st;
  // Both lookups are tried, so the path as itself and the file a link leads to can each match.
  auto same = [&entry, &st] { return st.device == entry.device && st.inode == entry.inode; };
  return (files.Status(native, false, st) == 0 && same()) ||
         (files.Status(native, true, st) == 0 && same());
}

}  // namespace

bool ReplacesAnInput(const String& output, const String& definition,
                     std::initializer_list<const CReportingFile*> dayFiles,
                     const DateTimeValue& from, const DateTimeValue& to) {
  platform::FileStatus entry;
  // Nothing there yet: nothing to lose.
  if (output.empty() || platform::SystemFileSystem().Status(ToUtf8(output), false, entry) != 0)
    return false;
  if (IsFile(entry, definition)) return true;
  const std::uint32_t last = CReportingFile::DayNumber(to);
  for (const CReportingFile* dayFile : dayFiles) {
    // A missing folder or an invalid end leaves nothing to walk.
    if (dayFile == nullptr || !from.IsValid() || !to.IsValid()) continue;
    CReportingFile file = *dayFile;
    DateTimeValue day = from;
    std::uint32_t number = CReportingFile::DayNumber(day);
    file.SetDay(number);
    // A day number of 0 ends the walk, as does passing the last day.
    while (number != 0 && number <= last) {
      if (IsFile(entry, file.GetFullPath())) return true;
      number = file.NextDay(day);
    }
  }
  return false;
}

}  // namespace zor
