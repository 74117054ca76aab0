/*
 * Tests how a language id chooses a folder and how the language module ClientToolsResU.dll is
 * loaded. LanguageFolder maps an id to a folder and a number. CMonitorLanguageResource::LoadModule
 * tries the requested language, then English, then German, looking through every candidate below
 * the program's folder before any below the installation folder, and it checks the module's file
 * version. FakeVersions supplies those version texts, the fixture copies the real built modules
 * into a temporary tree, and FillLanguageList offers only the installed languages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/LanguageResource.h"
#include "platform/MemoryRegistry.h"
#include "platform/VersionSource.h"
#include "server/RegistryInstallDirectories.h"
#include "support/LanguageModules.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

TEST(LanguageFolderTest, PrimaryLanguageChoosesTheFolder) {
  struct Case {
    std::uint32_t id;
    const char16_t* folder;
    int number;
  } cases[] = {
      {2070, u"pt-PT/", 16},                           // Portuguese of Portugal
      {1046, u"pt-BR/", 17},                           // Portuguese of Brazil
      {22, u"pt-BR/", 17},                             // Portuguese without a sub-language
      {1049, u"ru-RU/", 19},   {1054, u"en-US/", 23},  // Thai: not offered
      {1033, u"en-US/", 23},   {1031, u"de-DE/", 8},
      {3079, u"de-DE/", 8},  // German of Austria
      {2057, u"en-US/", 23},   {0, u"en-US/", 23},
      {0x10407, u"de-DE/", 8},  // bits above the language id do not count
  };
  // Sub-languages matter for Portuguese only as the rows show: Austrian German still maps to
  // de-DE, and any language not offered falls back to en-US with number 23.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const LanguageFolderInfo info = LanguageFolder(c.id);
    EXPECT_EQ(info.folder, c.folder);
    EXPECT_EQ(info.number, c.number);
  }
  // Each row of the language list is found again by its own id.
  for (const auto& language : CLanguageResource::Languages()) {
    SCOPED_TRACE(language.id);
    EXPECT_EQ(LanguageFolder(language.id).folder, language.folder);
    EXPECT_EQ(LanguageFolder(language.id).number, language.number);
  }
}

// Version texts by path; every other file has the program's version.
class FakeVersions final : public platform::VersionSource {
 public:
  // Paths without an entry get defaultVersion_, and an empty text adds no FileVersion entry, as
  // for a file without version data; the call always returns 0.
  int Read(const std::string& path, platform::VersionEntries& out) override {
    const auto it = versions_.find(path);
    const std::string& version = it == versions_.end() ? defaultVersion_ : it->second;
    out.clear();
    if (!version.empty()) out.push_back({"FileVersion", version});
    return 0;
  }
  std::string defaultVersion_ = "2.9.3.1234";
  std::map<std::string, std::string> versions_;
};

// A program folder and an installation folder (location -15) in a temporary directory, with the
// real language modules of this build copied in where a test wants them.
class LoadModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* language : {"en-US", "de-DE"}) {
      const fs::path built = test::BuiltLanguageModule(language);
      // GTEST_SKIP in SetUp also skips the test body, because without the built modules there is
      // nothing real to load.
      if (built.empty() || !fs::exists(built)) GTEST_SKIP() << "module not built: " << built;
    }
    ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine,
                             "Windows Registry Editor Version 5.00\n\n"
                             "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n"
                             "\"ProgramRoot\"=\"" +
                                 Install().string() + "\"\n"),
              platform::kRegOk);
    // Every version read in the test goes to versions_ until TearDown unsets it by passing
    // nullptr.
    platform::SetSystemVersionSource(&versions_);
  }
  void TearDown() override { platform::SetSystemVersionSource(nullptr); }

  fs::path Program() const { return dir_.path() / "program"; }
  fs::path Install() const { return dir_.path() / "install"; }
  String ProgramPath() const { return FromUtf8((Program() / "zormonitor").string()); }

  // Copies the built module of `language` into base/folder/.
  fs::path Put(const fs::path& base, const char* language, const char* folder = nullptr) {
    // Without a folder the language's own name is used; passing one places a module under another
    // language's folder, as with fr-FR below.
    const fs::path target = base / (folder ? folder : language) / "ClientToolsResU.dll";
    fs::create_directories(target.parent_path());
    fs::copy_file(test::BuiltLanguageModule(language), target,
                  fs::copy_options::overwrite_existing);
    return target;
  }

  struct Result {
    int status;
    std::uint32_t languageId;
    int folderNumber;
    String yes;  // text 1045 of the module loaded
    String error;
  };
  // Loads into the shared module_, so a module left by an earlier call stays unless a test resets
  // it. The id actually used and the folder number come back through LanguageId and the
  // folderNumber output.
  Result Load(std::uint32_t languageId) {
    CMonitorLanguageResource language(languageId);
    int folderNumber = 0;
    Result r{};
    r.status = language.LoadModule(module_, folderNumber, ProgramPath(), r.error);
    r.languageId = language.LanguageId();
    r.folderNumber = folderNumber;
    // Reads text 1045 from whatever module_ holds, which can be an older module when this load
    // failed.
    r.yes = CLanguageResource::LoadText(module_.get(), 1045);
    return r;
  }

  test::TempDir dir_;
  platform::MemoryRegistry registry_;
  test::ScopedSystemRegistry installed_{registry_};
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesInstalled_{directories_};
  FakeVersions versions_;
  std::unique_ptr<platform::ResourceModule> module_;
};

TEST_F(LoadModuleTest, FallsBackToEnglishThenGerman) {
  Put(Install(), "en-US");
  // Only English is installed, so a German request falls back to English, with id 1033 and folder
  // 23.
  Result r = Load(1031);
  ASSERT_EQ(r.status, CLanguageResource::kLoaded) << ToUtf8(r.error);
  EXPECT_EQ(r.languageId, 1033u);
  EXPECT_EQ(r.folderNumber, 23);
  EXPECT_EQ(r.yes, u"Yes");

  fs::remove_all(Install());
  module_.reset();
  // Now only German is present, so an English request falls back to German, with id 1031 and
  // folder 8.
  Put(Install(), "de-DE");
  r = Load(1033);
  ASSERT_EQ(r.status, CLanguageResource::kLoaded) << ToUtf8(r.error);
  EXPECT_EQ(r.languageId, 1031u);
  EXPECT_EQ(r.folderNumber, 8);
  EXPECT_EQ(r.yes, u"Ja");

  // A language that is there keeps the id asked for, even one the list does not name.
  module_.reset();
  // 3079 is not a row of the list, but it maps to de-DE, which exists, so the requested id is
  // kept.
  r = Load(3079);
  ASSERT_EQ(r.status, CLanguageResource::kLoaded);
  EXPECT_EQ(r.languageId, 3079u);
  EXPECT_EQ(r.folderNumber, 8);
}

TEST_F(LoadModuleTest, TheProgramsFolderIsSearchedWholeBeforeTheInstallation) {
  Put(Install(), "de-DE");
  Put(Program(), "en-US");
  // German exists only in the installation and English only beside the program, so the program
  // folder's English wins before the installation's German is tried.
  const Result r = Load(1031);
  ASSERT_EQ(r.status, CLanguageResource::kLoaded);
  EXPECT_EQ(r.languageId, 1033u);
  EXPECT_EQ(r.yes, u"Yes");
}

TEST_F(LoadModuleTest, NothingFoundNamesThePathTriedLast) {
  struct Case {
    std::uint32_t id;
    const char* last;  // below the installation folder
  } cases[] = {
      {1036, "de-DE"},  // French: French, English, German
      {1033, "de-DE"},  // English: English, German
      {1031, "en-US"},  // German: German, English
  };
  // No modules exist here, so the error names the last candidate tried, which follows from the
  // fallback order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Result r = Load(c.id);
    EXPECT_EQ(r.status, CLanguageResource::kNotFound);
    EXPECT_EQ(r.error, FromUtf8("'" + (Install() / c.last / "ClientToolsResU.dll").string() +
                                "'\nResource not found."));
    EXPECT_EQ(module_, nullptr);
  }

  // Without an installation folder only the program's folder is searched, not the current one.
  platform::MemoryRegistry empty;
  test::ScopedSystemRegistry noInstallation(empty);
  // The directory that becomes current holds an English module under en-US, yet it is ignored and
  // the error names a path below the program folder.
  Put(dir_.path(), "en-US");
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  const Result r = Load(1033);
  fs::current_path(previous);
  EXPECT_EQ(r.status, CLanguageResource::kNotFound);
  EXPECT_EQ(r.error, FromUtf8("'" + (Program() / "de-DE" / "ClientToolsResU.dll").string() +
                              "'\nResource not found."));
}

// The first three parts must match exactly and the fourth must lie in the same hundred. For 1234
// that allows 1200 to 1299, so 1199 and 1300 both fail.
TEST_F(LoadModuleTest, VersionRuleComparesThreeNumbersAndTheHundredsOfTheFourth) {
  const fs::path module = Put(Install(), "en-US");
  struct Case {
    const char* version;
    int status;
  } cases[] = {
      {"2.9.3.1234", CLanguageResource::kLoaded},
      {"2.9.3.1299", CLanguageResource::kLoaded},
      {"2.9.3.1200", CLanguageResource::kLoaded},
      {"2.9.3.1300", CLanguageResource::kWrongVersion},
      {"2.9.3.1199", CLanguageResource::kWrongVersion},
      {"2.9.4.1234", CLanguageResource::kWrongVersion},
      {"2.8.3.1234", CLanguageResource::kWrongVersion},
      {"3.9.3.1234", CLanguageResource::kWrongVersion},
      {"", CLanguageResource::kWrongVersion},  // a module without a version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Reset so that a failing case can be seen to leave module_ empty.
    module_.reset();
    versions_.versions_[module.string()] = c.version;
    const Result r = Load(1033);
    EXPECT_EQ(r.status, c.status);
    if (c.status == CLanguageResource::kWrongVersion) {
      EXPECT_EQ(r.error, FromUtf8("'" + module.string() +
                                  "'\nWrong version of resource.\nRequired: 2.9.3.12xx"));
      EXPECT_EQ(module_, nullptr);
    }
  }
}

TEST_F(LoadModuleTest, AWrongOrUnreadableModuleLeavesTheLoadedOneInPlace) {
  Put(Install(), "en-US");
  ASSERT_EQ(Load(1033).status, CLanguageResource::kLoaded);
  const platform::ResourceModule* loaded = module_.get();

  // The same folder again: nothing to do.
  CMonitorLanguageResource again(1033);
  // folderNumber already names the folder of the module in module_, so LoadModule returns 0
  // without replacing that module.
  int folderNumber = 23;
  String error;
  EXPECT_EQ(again.LoadModule(module_, folderNumber, ProgramPath(), error), 0);
  EXPECT_EQ(module_.get(), loaded);

  const fs::path german = Put(Install(), "de-DE");
  // This version lies outside the required range, and the failed load must keep the English module
  // in place.
  versions_.versions_[german.string()] = "2.9.4.1234";
  EXPECT_EQ(Load(1031).status, CLanguageResource::kWrongVersion);
  EXPECT_EQ(module_.get(), loaded);

  // A file of the right name and version that is no module is not taken for one.
  dir_.Write("install/de-DE/ClientToolsResU.dll", "not a resource bundle");
  versions_.versions_[german.string()] = "2.9.3.1234";
  const Result r = Load(1031);
  EXPECT_EQ(r.status, CLanguageResource::kNotFound);
  EXPECT_EQ(r.error, FromUtf8("'" + german.string() + "'\nResource not found."));
  EXPECT_EQ(module_.get(), loaded);
}

// Records what FillLanguageList adds and selects, in call order; selected stays -1 when nothing is
// selected.
class RecordingList final : public LanguageList {
 public:
  void AddEntry(const String& text, std::uint32_t data) override {
    entries.push_back({text, data});
  }
  void Select(std::size_t index) override { selected = static_cast<int>(index); }

  std::vector<std::pair<String, std::uint32_t>> entries;
  int selected = -1;
};

TEST_F(LoadModuleTest, TheListOffersTheInstalledLanguagesOnly) {
  Put(Install(), "de-DE");
  Put(Install(), "en-US");
  // fr-FR holds a copy of the English module beside the program only, so French loads but is not
  // offered in the list.
  Put(Program(), "en-US", "fr-FR");  // beside the program only

  const Result r = Load(1036);
  ASSERT_EQ(r.status, CLanguageResource::kLoaded);
  EXPECT_EQ(r.languageId, 1036u);

  CMonitorLanguageResource french(1036);
  RecordingList list;
  french.FillLanguageList(module_.get(), list);
  // Entries carry their language ids, and English comes before German.
  const std::vector<std::pair<String, std::uint32_t>> expected = {{u"English", 1033},
                                                                  {u"German", 1031}};
  EXPECT_EQ(list.entries, expected);
  EXPECT_EQ(list.selected, -1);

  CMonitorLanguageResource german(1031);
  RecordingList second;
  german.FillLanguageList(module_.get(), second);
  // With German as the current language, index 1, the German entry, is selected.
  EXPECT_EQ(second.selected, 1);
}

}  // namespace
}  // namespace zor
