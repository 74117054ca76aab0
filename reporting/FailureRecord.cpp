#include "reporting/FailureRecord.h"

#include <string>

#include "foundation/FileName.h"
#include "platform/FileSystem.h"

namespace zor {
namespace {

bool IsDirectory(const String& path) {
  return platform::IsDirectory(ToUtf8(path));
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
  platform::FileSystem& files = platform::SystemFileSystem();
  platform::FileStatus found;
  if (files.Status(native, false, found) == 0) {
    if (found.kind == platform::FileKind::Link) {
      if (files.Remove(native) != 0) return false;
    } else if (found.kind != platform::FileKind::Regular) {
      return false;
    }
  }
  // Made or found as a file of its own: never through a link, never held up by a FIFO.
  int fd = -1;
  if (files.Open(native,
                 platform::kOpenWrite | platform::kOpenCreate | platform::kOpenNoFollow |
                     platform::kOpenRegularOnly,
                 0666, fd) != 0) {
    return false;
  }
  platform::FileHandle created(fd);
  platform::FileStatus made;
  const bool regular = files.StatusOf(fd, made) == 0;
  created.Reset();
  if (!regular) return false;

  // An existing record keeps its encoding (the line file appends in it); a new one is UTF-16LE.
  file.SetFileName(path);
  if (file.Open(LineFileMode::ReadWriteExisting) != CBaseLineFile::kOk) return false;
  // The name must still lead to that file, not to a link put in its place meanwhile.
  platform::FileStatus now;
  if (files.Status(native, false, now) != 0 || now.kind != platform::FileKind::Regular ||
      now.device != made.device || now.inode != made.inode || !file.SeekToEnd()) {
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
