// The program's path type: a path held whole and as directory, base name and extension, with
// relative directories made absolute and standard directories resolved by location id.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/String.h"

namespace zor {

// How paths are spelled: the separator, what counts as an absolute directory, and where the
// current, temporary and install directories come from. The host style is the file system's;
// others serve to handle paths written for another system.
struct PathStyle {
  char16_t separator = u'/';
  std::function<bool(StringView directory)> isAbsolute;
  std::function<String()> currentDirectory;
  std::function<String()> temporaryDirectory;
  // The directory of an install location id (see CFileName::IsInstallLocation).
  std::function<String(int location)> installDirectory;

  // '/', absolute when it begins with '/', the process's directories ($TMPDIR or /tmp), the
  // install directories of the process's InstallDirectoryResolver.
  static const PathStyle& Host();
  static bool IsAbsoluteHost(StringView directory);
  // Absolute with at least three characters and a drive colon second, or two leading backslashes.
  static bool IsAbsoluteWindows(StringView directory);
};

class CFileName {
 public:
  // Location ids of SetDirectory; any id not named here means the given text.
  enum Location : int {
    kOvkCommonRoot = -24,
    kLicenseCommonRoot = -23,
    kZorCommonRoot = -22,
    kOvkDataRoot = -16,
    kOvkProgramRoot = -15,
    kOvkInstallCommonRoot = -14,
    kLicenseInstallCommonRoot = -13,
    kZorInstallCommonRoot = -12,
    kZorDataRoot = -11,
    kZorProgramRoot = -10,
    kLicenseDataRoot = -9,
    kLicenseProgramRoot = -8,
    kTemporaryDirectory = -6,
    kCurrentDirectory = -2,
    kGivenText = -1,
  };

  // The location ids whose directory the installation names (the ids from -24 to -8 above).
  static bool IsInstallLocation(int location);

  CFileName();
  explicit CFileName(const String& path);
  // `style` must outlive the object and its copies.
  explicit CFileName(const PathStyle& style);
  CFileName(const PathStyle& style, const String& path);
  CFileName(const CFileName&) = default;
  CFileName& operator=(const CFileName&) = default;
  virtual ~CFileName();

  // Takes the whole path and splits it at once.
  void SetPath(const String& path);
  // The whole path; rebuilt as directory + base name + "." + extension when a part changed.
  const String& GetFullPath();
  // Directory from a standard location or from `text`; a trailing separator is added. An install
  // location the installation names no directory for gives an empty directory.
  // `accessFlags` names a registry view where the platform has several; the store has one.
  void SetDirectory(int location, const String& text = String(), std::uint32_t accessFlags = 0);
  // Base name and extension from a name without a directory.
  void SetFileName(const String& fileName);
  void SetName(const String& baseName);
  // The extension, without a leading "." if one is given.
  void SetExtension(const String& extension);

  const String& GetDirectory() const { return directory_; }
  const String& GetName() const { return baseName_; }
  const String& GetExtension() const { return extension_; }
  bool IsEmpty() const;

  // True when the path names a file or directory that exists, or one the file system failed to
  // look up; false when it is missing or out of reach.
  bool Exists();
  // Creates every missing level of the directory; 0 or the errno of the first failing level.
  int CreateDirectories() const;
  // Read-only means no write bits; clearing gives the owner write access back. A symbolic link
  // is not followed: its target keeps its bits and the answer is false.
  bool SetReadOnly(bool on);

 private:
  void Split();
  void NormaliseDirectory();

  const PathStyle* style_;
  String fullPath_;
  String directory_;  // with its trailing separator, or empty
  String baseName_;
  String extension_;  // without the dot
};

}  // namespace zor
