/*
 * Holds a path as a directory ending in the separator, a base name and an extension, plus a cached
 * full path. The setters clear that cache, and GetFullPath rebuilds it from the parts. A PathStyle
 * supplies the separator, the absolute-path test and the providers of the current, temporary and
 * install directories; Host() gives '/' and the POSIX functions. A relative directory is made
 * absolute against the style's current directory, and its "." and ".." levels are removed. Exists,
 * CreateDirectories and SetReadOnly pass UTF-8 paths to platform::SystemFileSystem.
 */
#include "foundation/FileName.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/InstallDirectoryResolver.h"
#include "platform/FileSystem.h"

namespace zor {
namespace {

String HostCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles until the name
  // fits; any other error gives an empty string.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return String();
    buffer.resize(buffer.size() * 2);
  }
  return FromUtf8(buffer.data());
}

String HostTemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return FromUtf8(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

String HostInstallDirectory(int location) {
  const InstallDirectoryResolver* resolver = CurrentInstallDirectoryResolver();
  return resolver != nullptr ? resolver->Resolve(location) : String();
}

// The ids that IsInstallLocation accepts; SetDirectory sends these to the style's installDirectory
// provider.
constexpr int kInstallLocations[] = {
    CFileName::kOvkCommonRoot,
    CFileName::kLicenseCommonRoot,
    CFileName::kZorCommonRoot,
    CFileName::kOvkDataRoot,
    CFileName::kOvkProgramRoot,
    CFileName::kOvkInstallCommonRoot,
    CFileName::kLicenseInstallCommonRoot,
    CFileName::kZorInstallCommonRoot,
    CFileName::kZorDataRoot,
    CFileName::kZorProgramRoot,
    CFileName::kLicenseDataRoot,
    CFileName::kLicenseProgramRoot,
};

}  // namespace

const PathStyle& PathStyle::Host() {
  // Built once on first use and shared by every CFileName made without a style.
  static const PathStyle style{u'/', &PathStyle::IsAbsoluteHost, &HostCurrentDirectory,
                               &HostTemporaryDirectory, &HostInstallDirectory};
  return style;
}

bool PathStyle::IsAbsoluteHost(StringView directory) {
  return !directory.empty() && directory[0] == u'/';
}

bool PathStyle::IsAbsoluteWindows(StringView directory) {
  // Accepts a drive form such as "C:\" or a UNC form beginning with two backslashes; "C:" alone is
  // too short.
  return directory.size() >= 3 &&
         (directory[1] == u':' || (directory[0] == u'\\' && directory[1] == u'\\'));
}

bool CFileName::IsInstallLocation(int location) {
  for (const int id : kInstallLocations) {
    if (id == location) return true;
  }
  return false;
}

CFileName::CFileName() : style_(&PathStyle::Host()) {}

CFileName::CFileName(const String& path) : CFileName() {
  SetPath(path);
}

CFileName::CFileName(const PathStyle& style) : style_(&style) {}

CFileName::CFileName(const PathStyle& style, const String& path) : style_(&style) {
  SetPath(path);
}

CFileName::~CFileName() = default;

void CFileName::SetPath(const String& path) {
  fullPath_ = path;
  Split();
}

void CFileName::Split() {
  directory_.clear();
  baseName_.clear();
  extension_.clear();
  // "a/b/c.txt" splits into directory "a/b/", base "c" and extension "txt". The dot is searched
  // only in the base name, so dots in folder names do not count.
  const std::size_t slash = fullPath_.rfind(style_->separator);
  if (slash != String::npos) {
    directory_ = fullPath_.substr(0, slash + 1);
    baseName_ = fullPath_.substr(slash + 1);
    NormaliseDirectory();
  } else {
    baseName_ = fullPath_;
  }
  const std::size_t dot = baseName_.rfind(u'.');
  if (dot != String::npos) {
    extension_ = baseName_.substr(dot + 1);
    baseName_.erase(dot);
  }
}

void CFileName::NormaliseDirectory() {
  // An absolute directory keeps the given full path. Otherwise the directory changes, so the
  // cached path is cleared for GetFullPath to rebuild.
  if (directory_.empty() || style_->isAbsolute(directory_)) return;
  const char16_t sep = style_->separator;
  fullPath_.clear();
  const String current = style_->currentDirectory ? style_->currentDirectory() : String();
  // A directory that starts with the separator but is not absolute takes the first two characters
  // of the current directory, so "\dir\" under "C:\x" becomes "C:\dir\".
  if (directory_[0] == sep) {
    directory_ = current.substr(0, 2) + directory_;
  } else if (!current.empty() && current.back() == sep) {
    // A current directory at a root already ends with the separator; do not double it.
    directory_ = current + directory_;
  } else {
    directory_ = current + sep + directory_;
  }

  const String dot{sep, u'.', sep};
  for (std::size_t at; (at = directory_.find(dot)) != String::npos;) {
    directory_.erase(at, 2);
  }
  const String dotDot{sep, u'.', u'.', sep};
  for (std::size_t at; (at = directory_.find(dotDot)) != String::npos;) {
    // For "/a/b/../c/", at is 4 and parent is 2; erasing 5 characters gives "/a/c/". A ".."
    // directly under the root, or one with no earlier separator, stops the loop and is left as it
    // stands.
    const std::size_t parent = directory_.rfind(sep, at == 0 ? 0 : at - 1);
    if (at == 0 || parent == String::npos) break;
    directory_.erase(parent, at + 3 - parent);
  }
}

const String& CFileName::GetFullPath() {
  if (fullPath_.empty() && !(directory_.empty() && baseName_.empty() && extension_.empty())) {
    fullPath_.reserve(directory_.size() + baseName_.size() + 1 + extension_.size());
    fullPath_ = directory_;
    fullPath_ += baseName_;
    fullPath_ += u'.';
    fullPath_ += extension_;
  }
  return fullPath_;
}

void CFileName::SetDirectory(int location, const String& text, std::uint32_t /*accessFlags*/) {
  fullPath_.clear();
  directory_.clear();
  if (IsInstallLocation(location)) {
    if (style_->installDirectory) directory_ = style_->installDirectory(location);
  } else if (location == kTemporaryDirectory) {
    if (style_->temporaryDirectory) directory_ = style_->temporaryDirectory();
  } else if (location == kCurrentDirectory) {
    if (style_->currentDirectory) directory_ = style_->currentDirectory();
  } else {
    directory_ = text;
  }
  // Ensures the trailing separator that Split also leaves, so GetFullPath can append the name
  // directly; an empty directory stays empty.
  if (!directory_.empty() && directory_.back() != style_->separator) {
    directory_ += style_->separator;
  }
  NormaliseDirectory();
}

void CFileName::SetFileName(const String& fileName) {
  fullPath_.clear();
  const std::size_t dot = fileName.rfind(u'.');
  if (dot == String::npos) {
    baseName_ = fileName;
    extension_.clear();
  } else {
    baseName_ = fileName.substr(0, dot);
    extension_ = fileName.substr(dot + 1);
  }
}

void CFileName::SetName(const String& baseName) {
  fullPath_.clear();
  baseName_ = baseName;
}

void CFileName::SetExtension(const String& extension) {
  fullPath_.clear();
  // ".txt" and "txt" set the same extension.
  extension_ = !extension.empty() && extension[0] == u'.' ? extension.substr(1) : extension;
}

bool CFileName::IsEmpty() const {
  return fullPath_.empty() && baseName_.empty() && directory_.empty();
}

bool CFileName::Exists() {
  const String& path = GetFullPath();
  if (path.empty()) return false;
  platform::FileStatus status;
  const int error = platform::SystemFileSystem().Status(ToUtf8(path), true, status);
  // A name the file system failed to look up (an I/O error, no memory) is not taken for a missing
  // file: a day log that is there but could not be looked at must not drop out of a report
  // unnoticed. Opening it then fails with the reason.
  return error == 0 || (error != ENOENT && error != ENOTDIR && error != EACCES &&
                        error != ENAMETOOLONG && error != ELOOP);
}

int CFileName::CreateDirectories() const {
  const char16_t sep = style_->separator;
  // The first separator marks the root and is not created itself. For "/a/b/" the levels "/a/" and
  // then "/a/b/" are made in order, parents first.
  const std::size_t root = directory_.find(sep);
  if (root == String::npos) return 0;
  for (std::size_t end = directory_.find(sep, root + 1); end != String::npos;
       end = directory_.find(sep, end + 1)) {
    const std::string level = ToUtf8(StringView(directory_).substr(0, end + 1));
    if (platform::IsDirectory(level)) continue;
    const int error = platform::SystemFileSystem().MakeDirectory(level, 0777);
    // A level that already exists by the time it is made does not count as a failure.
    if (error != 0 && error != EEXIST) return error;
  }
  return 0;
}

bool CFileName::SetReadOnly(bool on) {
  const String& path = GetFullPath();
  if (path.empty()) return false;
  const std::string native = ToUtf8(path);
  platform::FileSystem& files = platform::SystemFileSystem();
  platform::FileStatus st;
  // The bit belongs to the name in its folder: a symbolic link is not followed to a file that
  // may lie anywhere.
  if (files.Status(native, false, st) != 0 || st.kind == platform::FileKind::Link) return false;
  // Turning the flag on clears all three write bits, while turning it off restores only the
  // owner's: 0644 becomes 0444, then 0644 again. The 07777 mask keeps only the permission and
  // special bits.
  const unsigned mode = on ? (st.mode & ~0222u) : (st.mode | 0200u);
  return files.ChangeMode(native, mode & 07777) == 0;
}

}  // namespace zor
