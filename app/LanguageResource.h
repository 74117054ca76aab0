// The language resource module: which language folder a language id means, where the module is
// searched, the version it must carry, and the list of installed languages offered to the user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/FileName.h"
#include "foundation/String.h"
#include "platform/ResourceModule.h"

namespace zor {

// The folder of a language below a base folder ("de-DE/") and its number in the language table.
struct LanguageFolderInfo {
  String folder;
  int number = 0;
};

// By the primary language (the low 10 bits of the id); every language not in the table is
// "en-US/". Portuguese is "pt-PT/" for the sub-language of Portugal and "pt-BR/" otherwise.
LanguageFolderInfo LanguageFolder(std::uint32_t languageId);

// Where the installed languages are offered (the language choice of the monitor dialog).
class LanguageList {
 public:
  virtual ~LanguageList() = default;
  virtual void AddEntry(const String& text, std::uint32_t data) = 0;
  // index: of the entries in the order they were added.
  virtual void Select(std::size_t index) = 0;
};

class CLanguageResource {
 public:
  static constexpr std::size_t kLanguageCount = 23;
  using NameTextIds = std::array<std::int32_t, kLanguageCount>;

  // One row of the language table, in the order of the language list.
  struct Language {
    std::uint16_t id;
    const char16_t* folder;
    int number;
  };
  static const std::array<Language, kLanguageCount>& Languages();

  // Results of LoadModule.
  static constexpr int kLoaded = 0;
  static constexpr int kNotFound = 1;
  static constexpr int kWrongVersion = -2;

  virtual ~CLanguageResource();

  std::uint32_t LanguageId() const { return languageId_; }
  void SetLanguageId(std::uint32_t id) { languageId_ = id & 0xFFFF; }
  int Location() const { return location_; }

  // Loads the module of the object's language, searched in the folder of programPath, then in the
  // directory of the location id; in each the wanted language, else "en-US/", else "de-DE/". The
  // module must carry the program's version: the first three numbers equal, the fourth equal
  // after division by 100.
  // kLoaded: the module is in `module`, the object's language id and loadedFolderNumber tell which
  // one (nothing is done when loadedFolderNumber is the wanted folder already and a module is
  // there). kNotFound or kWrongVersion: errorText says why; `module` stays as it was.
  int LoadModule(std::unique_ptr<platform::ResourceModule>& module, int& loadedFolderNumber,
                 const String& programPath, String& errorText);

  // Offers each language whose module lies in the directory of the location id, named by its text
  // in `module`, with the language id as data; selects the object's language when it is offered.
  void FillLanguageList(const platform::ResourceModule* module, LanguageList& list) const;

  // The text of id, at most 1023 characters; empty when the module has none.
  static String LoadText(const platform::ResourceModule* module, std::int32_t id);

 protected:
  CLanguageResource(String moduleFile, int location, const NameTextIds& nameTextIds,
                    std::uint32_t languageId);

 private:
  NameTextIds nameTextIds_;
  CFileName moduleFile_;  // name and extension only
  std::uint32_t languageId_;
  int location_;
};

// The monitor's language module "ClientToolsResU.dll" in the installation's program folder.
class CMonitorLanguageResource : public CLanguageResource {
 public:
  static constexpr char16_t kModuleFile[] = u"ClientToolsResU.dll";

  explicit CMonitorLanguageResource(std::uint32_t languageId);
};

}  // namespace zor
