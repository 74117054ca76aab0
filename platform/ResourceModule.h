// A loaded language module: the texts, the version record and the icons of one language, read
// from its resource bundle. The language loader, the message texts and the dialogs take every
// text and icon they show from here, by numeric id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "foundation/String.h"
#include "platform/ResourceBundle.h"
#include "platform/StringTable.h"
#include "platform/VersionSource.h"

namespace zor::platform {

// Entries of a module bundle.
inline constexpr char kModuleStringsEntry[] = "strings.txt";
inline constexpr char kModuleIconFolder[] = "icons";  // icons and cursors as "icons/<id>.svg"

class ResourceModule {
 public:
  // Loads the module file at path. nullptr on failure, with status: the errno of opening or
  // reading the file, kBundleBadFormat (not a bundle, a damaged one, no string table or one that
  // does not parse), kBundleUnsupported (a compressed string table) or kBundleNoMemory.
  static std::unique_ptr<ResourceModule> Load(const std::string& path, int& status);
  // The same for a bundle already in memory; path is only kept for messages.
  static std::unique_ptr<ResourceModule> FromBundle(ResourceBundle bundle, std::string path,
                                                    int& status);

  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  const std::string& Path() const { return path_; }

  // The whole text of id, or nullptr when the module has none (ids of 0 or less never exist).
  const String* FindText(std::int32_t id) const;
  const StringTable& Texts() const { return texts_; }

  // The "Key=Value" texts of the module's version entry; empty when it has none (the version
  // check then refuses the module).
  const VersionEntries& Version() const { return version_; }

  // The SVG image of the icon or cursor of id, a view into the module that lives as long as it;
  // empty when the module has none.
  std::span<const std::byte> Icon(std::int32_t id) const;

  // Further entries, such as dialog templates, are found in the bundle itself.
  const ResourceBundle& Bundle() const { return bundle_; }

 private:
  ResourceModule() = default;

  std::string path_;
  ResourceBundle bundle_;
  StringTable texts_;
  VersionEntries version_;
};

// ResourceModule::Load.
std::unique_ptr<ResourceModule> LoadResourceModule(const std::string& path, int& status);

// A text as the program shows it: the text of id cut to kMaxTextLength code units; empty when
// there is no module or it has no text of that id.
inline constexpr std::size_t kMaxTextLength = 1023;
String LoadText(const ResourceModule* module, std::int32_t id);

}  // namespace zor::platform
