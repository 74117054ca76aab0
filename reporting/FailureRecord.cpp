#include "reporting/FailureRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/FileName.h"

namespace zor {
namespace {

bool IsDirectory(const String& path) {
  struct stat st {};
  return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

String RecordPath(const String& directory, StringView fileName) {
  CFileName name;
  if (directory.empty()) {
    name.SetDirectory(CFileName::kCurrentDirectory);
  } else {
    name.SetDirectory(CFileName::kGivenText, directory);
  }
  name.SetFileName(String(fileName));
  return name.GetFullPath();
}

bool OpenAt(const String& path, CBaseLineFile& file) {
  const std::string native = ToUtf8(path);
  struct stat found {};
  if (::lstat(native.c_str(), &found) == 0) {
    if (S_ISLNK(found.st_mode)) {
      if (::unlink(native.c_str()) != 0) return false;
    } else if (!S_ISREG(found.st_mode)) {
      return false;
    }
  }
  // Made or found as a file of its own: never through a link, never held up by a FIFO.
  const int fd =
      ::open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat made {};
  const bool regular = ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode);
  ::close(fd);
  if (!regular) return false;

  // An existing record keeps its encoding (the line file appends in it); a new one is UTF-16LE.
  file.SetFileName(path);
  if (file.Open(LineFileMode::ReadWriteExisting) != CBaseLineFile::kOk) return false;
  // The name must still lead to that file, not to a link put in its place meanwhile.
  struct stat now {};
  if (::lstat(native.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != made.st_dev ||
      now.st_ino != made.st_ino || !file.SeekToEnd()) {
    file.Close();
    return false;
  }
  return true;
}

}  // namespace

bool OpenFailureRecord(const String& directory, StringView fileName, CBaseLineFile& file) {
  if (!directory.empty() && IsDirectory(directory) &&
      OpenAt(RecordPath(directory, fileName), file)) {
    return true;
  }
  return OpenAt(RecordPath(String(), fileName), file);
}

}  // namespace zor
