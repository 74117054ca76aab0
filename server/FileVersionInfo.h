// The version texts and numbers of a module file, read on first use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "foundation/String.h"
#include "platform/VersionSource.h"

namespace zor {

class FileVersionInfo {
 public:
  // The texts a reader can be asked for, as a bit set.
  static constexpr std::uint32_t kFileVersion = 1;
  static constexpr std::uint32_t kProductVersion = 2;
  static constexpr std::uint32_t kFileDescription = 4;
  static constexpr std::uint32_t kLegalCopyright = 8;
  static constexpr std::uint32_t kCompanyName = 16;

  using VersionParts = std::array<std::uint32_t, 4>;
  // Text of a string id in the module that replaces the description.
  using StringLoader = std::function<String(std::uint32_t id)>;

  // source: where the texts come from; nullptr for the system's source at the time of reading.
  FileVersionInfo(String modulePath, std::uint32_t wanted,
                  platform::VersionSource* source = nullptr);

  const String& ModulePath() const { return modulePath_; }
  std::uint32_t Wanted() const { return wanted_; }

  // Each getter reads the file first unless it was read already. A text is empty when the file
  // has none or it was not wanted.
  const String& FileVersion() const;
  const String& ProductVersion() const;
  const String& FileDescription() const;
  const String& LegalCopyright() const;
  const String& CompanyName() const;

  // The version texts split at "." into four numbers; 0 for missing pieces.
  const VersionParts& FileVersionParts() const;
  const VersionParts& ProductVersionParts() const;
  // "major.minor.build" of the file version.
  String ShortVersion() const;

  // Empty, or what failed: "gp=<error>" (no version), "nomem=12" or "vqvt=2" (no texts).
  const String& ErrorText() const;
  bool IsRead() const { return read_; }

  // A string id that stands in for the description; 0 clears it.
  void SetDescriptionId(std::uint32_t id, StringLoader module);
  // The text of the description id with " x64" added, or the FileDescription text without an id.
  String Description() const;

 private:
  void EnsureRead() const;
  void Read() const;

  String modulePath_;
  std::uint32_t wanted_;
  platform::VersionSource* source_;
  std::uint32_t descriptionId_ = 0;
  StringLoader descriptionModule_;

  mutable bool read_ = false;
  mutable String fileVersion_;
  mutable String productVersion_;
  mutable String fileDescription_;
  mutable String legalCopyright_;
  mutable String companyName_;
  mutable VersionParts fileParts_ = {};
  mutable VersionParts productParts_ = {};
  mutable String errorText_;
};

}  // namespace zor
