/*
 * Maps language ids to language folders and loads the matching resource module. LanguageFolder
 * picks a folder by primary language. LoadModule searches up to three base folders, trying in each
 * the wanted folder, then "en-US/", then "de-DE/". It checks the module's file version against the
 * program's before loading it, and sets the object's language id to the one actually found.
 * FillLanguageList offers the languages whose modules lie in the location's directory, named
 * through the text ids a subclass supplies, such as the monitor's table.
 */
#include "app/LanguageResource.h"

#include <new>
#include <utility>

#include "foundation/Format.h"
#include "platform/FileSystem.h"
#include "platform/InstalledDataFolder.h"
#include "server/FileVersionInfo.h"

namespace zor {
namespace {

constexpr std::uint16_t kEnglishId = 1033;
constexpr std::uint16_t kGermanId = 1031;

// Rows follow the order of NameTextIds, so row i is named by nameTextIds_[i]; the folder text is
// the key that FolderNumber matches.
const std::array<CLanguageResource::Language, CLanguageResource::kLanguageCount> kLanguages = {{
    {1033, u"en-US/", 23}, {1025, u"ar-SA/", 1},  {2052, u"zh-CN/", 2},  {5, u"cs-CZ/", 3},
    {6, u"da-DK/", 4},     {1043, u"nl-NL/", 5},  {11, u"fi-FI/", 6},    {1036, u"fr-FR/", 7},
    {1031, u"de-DE/", 8},  {8, u"el-GR/", 9},     {14, u"hu-HU/", 10},   {1040, u"it-IT/", 11},
    {17, u"ja-JP/", 12},   {1042, u"ko-KR/", 13}, {1044, u"no-NO/", 14}, {21, u"pl-PL/", 15},
    {2070, u"pt-PT/", 16}, {1046, u"pt-BR/", 17}, {24, u"ro-RO/", 18},   {25, u"ru-RU/", 19},
    {3082, u"es-ES/", 20}, {1053, u"sv-SE/", 21}, {31, u"tr-TR/", 22},
}};

// Folder of each primary language; the language table gives its number.
struct PrimaryFolder {
  std::uint32_t primary;
  const char16_t* folder;
};
// Primary 22 is absent because LanguageFolder splits it by sub-language; a primary found nowhere
// keeps "en-US/".
constexpr PrimaryFolder kPrimaryFolders[] = {
    {1, u"ar-SA/"},  {4, u"zh-CN/"},  {5, u"cs-CZ/"},  {6, u"da-DK/"},  {7, u"de-DE/"},
    {8, u"el-GR/"},  {10, u"es-ES/"}, {11, u"fi-FI/"}, {12, u"fr-FR/"}, {14, u"hu-HU/"},
    {16, u"it-IT/"}, {17, u"ja-JP/"}, {18, u"ko-KR/"}, {19, u"nl-NL/"}, {20, u"no-NO/"},
    {21, u"pl-PL/"}, {24, u"ro-RO/"}, {25, u"ru-RU/"}, {29, u"sv-SE/"}, {31, u"tr-TR/"},
};

// Matches folder text by value. Every folder LanguageFolder can return is in the table, so the
// number it reports is never 0.
int FolderNumber(StringView folder) {
  for (const auto& language : kLanguages) {
    if (folder == language.folder) return language.number;
  }
  return 0;
}

// A directory or other non-regular entry of that name, or a failed status call, counts as no file.
bool IsFile(const String& path) {
  platform::FileStatus status;
  return platform::SystemFileSystem().Status(ToUtf8(path), true, status) == 0 &&
         status.kind == platform::FileKind::Regular;
}

// The directory of a location id, with its trailing separator; empty when it is not set.
String LocationDirectory(int location) {
  CFileName directory;
  directory.SetDirectory(location);
  return directory.GetDirectory();
}

}  // namespace

LanguageFolderInfo LanguageFolder(std::uint32_t languageId) {
  // For example, 1031 & 0x3FF is 7, which gives "de-DE/". 1046 (0x416) and 2070 (0x816) both have
  // primary 22, and only 2070's high bits equal 0x800, so only 2070 gives "pt-PT/".
  const std::uint32_t primary = languageId & 0x3FF;
  const char16_t* folder = u"en-US/";
  if (primary == 22) {
    folder = (languageId & 0xFC00) == 0x800 ? u"pt-PT/" : u"pt-BR/";
  } else {
    for (const PrimaryFolder& entry : kPrimaryFolders) {
      if (entry.primary == primary) folder = entry.folder;
    }
  }
  return {String(folder), FolderNumber(folder)};
}

const std::array<CLanguageResource::Language, CLanguageResource::kLanguageCount>&
CLanguageResource::Languages() {
  return kLanguages;
}

CLanguageResource::CLanguageResource(String moduleFile, int location,
                                     const NameTextIds& nameTextIds, std::uint32_t languageId)
    : nameTextIds_(nameTextIds), languageId_(languageId & 0xFFFF), location_(location) {
  moduleFile_.SetFileName(moduleFile);
}

CLanguageResource::~CLanguageResource() = default;

int CLanguageResource::LoadModule(std::unique_ptr<platform::ResourceModule>& module,
                                  int& loadedFolderNumber, const String& programPath,
                                  String& errorText) {
  try {
    const LanguageFolderInfo wanted = LanguageFolder(languageId_);
    // The test compares folders, not ids: 1031 and 2055 both mean "de-DE/", so switching between
    // them keeps the loaded module.
    if (module && loadedFolderNumber == wanted.number) return kLoaded;

    const String fileName = moduleFile_.GetName() + u'.' + moduleFile_.GetExtension();
    const std::size_t slash = programPath.rfind(u'/');
    // Beside the program in a build; in the data folder of an installed program.
    const String bases[] = {
        slash == String::npos ? String() : programPath.substr(0, slash + 1),
        FromLocal(platform::InstalledDataFolder(ToLocal(programPath))),
        LocationDirectory(location_),
    };

    // When every base is empty nothing is tried and the error text names this relative path;
    // otherwise it names the last path tried.
    String path = wanted.folder + fileName;  // the path tried last
    std::uint32_t candidateId = 0;
    int candidateNumber = 0;
    bool found = false;
    for (const String& base : bases) {
      // A folder that is not known is not searched: a relative path would search whatever the
      // current directory happens to be.
      if (base.empty()) continue;
      path = base + wanted.folder + fileName;
      if (IsFile(path)) {
        candidateId = languageId_;
        candidateNumber = wanted.number;
        found = true;
        break;
      }
      // Fallbacks are tried inside each base before the next base, so an "en-US/" module beside
      // the program wins over the wanted language in the data folder.
      if (wanted.folder != u"en-US/") {
        path = base + u"en-US/" + fileName;
        if (IsFile(path)) {
          candidateId = kEnglishId;
          candidateNumber = FolderNumber(u"en-US/");
          found = true;
          break;
        }
      }
      if (wanted.folder != u"de-DE/") {
        path = base + u"de-DE/" + fileName;
        if (IsFile(path)) {
          candidateId = kGermanId;
          candidateNumber = FolderNumber(u"de-DE/");
          found = true;
          break;
        }
      }
    }
    if (!found) {
      errorText = Format(u"'%s'\nResource not found.", path);
      return kNotFound;
    }

    const FileVersionInfo moduleVersion(path, FileVersionInfo::kFileVersion);
    const FileVersionInfo programVersion(programPath, FileVersionInfo::kFileVersion);
    const FileVersionInfo::VersionParts& have = moduleVersion.FileVersionParts();
    const FileVersionInfo::VersionParts& need = programVersion.FileVersionParts();
    if (have[0] != need[0] || have[1] != need[1] || have[2] != need[2] ||
        have[3] / 100 != need[3] / 100) {
      errorText = Format(u"'%s'\nWrong version of resource.\nRequired: %d.%d.%d.%dxx", path,
                         need[0], need[1], need[2], need[3] / 100);
      return kWrongVersion;
    }

    int status = 0;
    std::unique_ptr<platform::ResourceModule> loaded =
        platform::LoadResourceModule(ToUtf8(path), status);
    if (!loaded) {
      // A module that fits but cannot be read would leave the program without a single text;
      // it is reported as one that is not there.
      if (status == platform::kBundleNoMemory) throw std::bad_alloc();
      errorText = Format(u"'%s'\nResource not found.", path);
      return kNotFound;
    }
    // Only now is the caller's module replaced. A fallback sets the language id to kEnglishId or
    // kGermanId, so LanguageId tells which language was really loaded.
    module = std::move(loaded);
    loadedFolderNumber = candidateNumber;
    languageId_ = candidateId;
    return kLoaded;
  } catch (const std::bad_alloc&) {
    // Without memory for a path there is nothing the caller could show either.
    errorText.clear();
    return kNotFound;
  }
}

void CLanguageResource::FillLanguageList(const platform::ResourceModule* module,
                                         LanguageList& list) const {
  try {
    // Without a location directory nothing is offered and nothing is selected.
    const String directory = LocationDirectory(location_);
    if (directory.empty()) return;
    const String fileName = moduleFile_.GetName() + u'.' + moduleFile_.GetExtension();
    std::size_t added = 0;
    std::size_t selected = 0;
    bool select = false;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
      const Language& language = kLanguages[i];
      // A text id of 0 keeps a language out of the list even when its module exists.
      if (nameTextIds_[i] == 0 || !IsFile(directory + language.folder + fileName)) continue;
      list.AddEntry(LoadText(module, nameTextIds_[i]), language.id);
      // Ids must match exactly: a language id of 2055 loads "de-DE/" but selects no entry, since
      // that row holds 1031.
      if (language.id == languageId_) {
        // selected counts added entries, not table rows, which is the index Select expects.
        selected = added;
        select = true;
      }
      ++added;
    }
    if (select) list.Select(selected);
  } catch (const std::bad_alloc&) {
    // A list that could not be filled offers what it got.
  }
}

String CLanguageResource::LoadText(const platform::ResourceModule* module, std::int32_t id) {
  return platform::LoadText(module, id);
}

namespace {

// One text id per row of kLanguages, in the same order.
constexpr CLanguageResource::NameTextIds kMonitorNameTextIds = {
    1177, 1195, 1191, 1178, 1179, 1185, 1196, 1181, 1176, 1192, 1182, 1183,
    1193, 1184, 1197, 1186, 1188, 1187, 1198, 1189, 1180, 1190, 1194,
};

}  // namespace

CMonitorLanguageResource::CMonitorLanguageResource(std::uint32_t languageId)
    : CLanguageResource(kModuleFile, CFileName::kOvkProgramRoot, kMonitorNameTextIds, languageId) {}

}  // namespace zor
