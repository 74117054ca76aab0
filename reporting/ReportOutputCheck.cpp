#include "reporting/ReportOutputCheck.h"

#include <sys/stat.h>

#include <string>

namespace zor {
namespace {

// The path itself, or the file it leads to, is the file of `entry`.
bool IsFile(const struct stat& entry, const String& path) {
  if (path.empty()) return false;
  const std::string native = ToUtf8(path);
  struct stat st {};
  auto same = [&entry, &st] { return st.st_dev == entry.st_dev && st.st_ino == entry.st_ino; };
  return (::lstat(native.c_str(), &st) == 0 && same()) ||
         (::stat(native.c_str(), &st) == 0 && same());
}

}  // namespace

bool ReplacesAnInput(const String& output, const String& definition,
                     std::initializer_list<const CReportingFile*> dayFiles,
                     const DateTimeValue& from, const DateTimeValue& to) {
  struct stat entry {};
  // Nothing there yet: nothing to lose.
  if (output.empty() || ::lstat(ToUtf8(output).c_str(), &entry) != 0) return false;
  if (IsFile(entry, definition)) return true;
  const std::uint32_t last = CReportingFile::DayNumber(to);
  for (const CReportingFile* dayFile : dayFiles) {
    if (dayFile == nullptr || !from.IsValid() || !to.IsValid()) continue;
    CReportingFile file = *dayFile;
    DateTimeValue day = from;
    std::uint32_t number = CReportingFile::DayNumber(day);
    file.SetDay(number);
    while (number != 0 && number <= last) {
      if (IsFile(entry, file.GetFullPath())) return true;
      number = file.NextDay(day);
    }
  }
  return false;
}

}  // namespace zor
