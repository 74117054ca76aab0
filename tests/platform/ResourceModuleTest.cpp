/*
 * Tests for ResourceModule, built from a parsed ResourceBundle by FromBundle or from a file by
 * LoadResourceModule. Both report failure through a status out-parameter and a null result. A
 * module needs a strings.txt entry made of lines holding an id, a tab and a text, while its
 * version entry is optional. Texts are read through LoadText, which caps them at 1023 UTF-16
 * units. Icons are read through Icon, and version fields through FindVersionText, which the tests
 * query with keys in different case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/ResourceModule.h"
#include "support/BundleImage.h"
#include "support/LanguageModules.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

using test::BundleFileSpec;
using test::BundleImage;

std::string Text(std::span<const std::byte> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A Parse failure returns null with the status from Parse, so FromBundle is reached only with a
// good bundle. The bundle is moved into the module, with test.dll passed as its path.
std::unique_ptr<ResourceModule> FromImage(const std::vector<BundleFileSpec>& files, int& status) {
  ResourceBundle bundle;
  status = bundle.Parse(BundleImage(files).image());
  if (status != 0) return nullptr;
  return ResourceModule::FromBundle(std::move(bundle), "test.dll", status);
}

TEST(ResourceModuleTest, LoadsTheBuiltModulesOfBothLanguages) {
  const auto english = test::BuiltLanguageModule("en-US");
  const auto german = test::BuiltLanguageModule("de-DE");
  if (english.empty() || !std::filesystem::exists(english) || !std::filesystem::exists(german)) {
    GTEST_SKIP() << "language modules not built: " << english;
  }
  int status = -1;
  auto en = LoadResourceModule(english.string(), status);
  ASSERT_NE(en, nullptr) << status;
  auto de = LoadResourceModule(german.string(), status);
  ASSERT_NE(de, nullptr) << status;
  EXPECT_EQ(en->Path(), english.string());

  // Text 1055 is the same in both languages while 1043 differs, so each module answers from its
  // own string table.
  EXPECT_EQ(LoadText(en.get(), 1055), u"ZorMonitor");
  EXPECT_EQ(LoadText(de.get(), 1055), u"ZorMonitor");
  EXPECT_EQ(LoadText(en.get(), 1043), u"Cancel");
  EXPECT_EQ(LoadText(de.get(), 1043), u"Abbrechen");

  // Both languages must carry the same FileVersion, made of four dotted numbers.
  const std::string* version = FindVersionText(en->Version(), "FileVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(std::regex_match(*version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")))
      << *version;
  ASSERT_NE(FindVersionText(de->Version(), "FileVersion"), nullptr);
  EXPECT_EQ(*FindVersionText(de->Version(), "FileVersion"), *version);

  EXPECT_EQ(Text(en->Icon(8009)),
            test::TempDir::Read(test::ResourceSources() / "icons" / "8009.svg"));
  EXPECT_EQ(Text(de->Icon(8009)), Text(en->Icon(8009)));
  // Icon ids without a file give an empty span rather than an error; 0 and 1 are such ids here.
  EXPECT_FALSE(en->Icon(8048).empty());  // the split cursor lives with the icons
  EXPECT_TRUE(en->Icon(1).empty());
  EXPECT_TRUE(en->Icon(0).empty());
}

TEST(ResourceModuleTest, LoadTextCutsLongTextsAndAnswersMissingOnesEmpty) {
  const std::string longText(2000, 'x');
  // 1022 units, then a pair that a cut at 1023 units would split.
  const std::string pairAtTheCut = std::string(1022, 'y') + "\xF0\x9F\x98\x80" + "z";
  int status = -1;
  auto module = FromImage({{"strings.txt", "1\t" + longText + "\n2\t" + pairAtTheCut +
                                               "\n3\tshort\n4\t" + std::string(1023, 'w') + "\n"}},
                          status);
  ASSERT_NE(module, nullptr) << status;

  // Text 4 has exactly 1023 units and comes back whole, so 1023 is the longest text returned.
  EXPECT_EQ(LoadText(module.get(), 1), String(1023, u'x'));
  EXPECT_EQ(module->FindText(1)->size(), 2000u);  // the module keeps the whole text
  EXPECT_EQ(LoadText(module.get(), 2), String(1022, u'y'));
  EXPECT_EQ(LoadText(module.get(), 3), u"short");
  EXPECT_EQ(LoadText(module.get(), 4), String(1023, u'w'));
  // Unknown ids, zero, a negative id and a null module all give an empty text rather than an
  // error.
  EXPECT_EQ(LoadText(module.get(), 5), u"");
  EXPECT_EQ(LoadText(module.get(), 0), u"");
  EXPECT_EQ(LoadText(module.get(), -3), u"");
  EXPECT_EQ(LoadText(nullptr, 3), u"");
}

// A missing string table, one that is a directory, and one with a line lacking a tab give
// kBundleBadFormat. A compressed table passes on the bundle's kBundleUnsupported.
TEST(ResourceModuleTest, ModulesThatCannotBeLoaded) {
  struct Case {
    const char* name;
    std::vector<BundleFileSpec> files;
    int status;
  } cases[] = {
      {"no string table", {{"version", "FileVersion=1.0.0.0\n"}}, kBundleBadFormat},
      {"string table is a directory", {{"strings.txt/x", "1\tone\n"}}, kBundleBadFormat},
      {"compressed string table", {{"strings.txt", "1\tone\n", 0x01}}, kBundleUnsupported},
      {"faulty string table", {{"strings.txt", "1\tone\nnot a text line\n"}}, kBundleBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    EXPECT_EQ(FromImage(c.files, status), nullptr);
    EXPECT_EQ(status, c.status);
  }

  test::TempDir dir;
  int status = -1;
  // A file that does not exist gives ENOENT, and a file that is not a bundle gives
  // kBundleBadFormat, both with a null module.
  EXPECT_EQ(LoadResourceModule((dir.path() / "en-US" / "ClientToolsResU.dll").string(), status),
            nullptr);
  EXPECT_EQ(status, ENOENT);
  EXPECT_EQ(LoadResourceModule(dir.Write("x.dll", "MZ not a bundle").string(), status), nullptr);
  EXPECT_EQ(status, kBundleBadFormat);
}

// The version rule refuses such a module later, with its own message.
TEST(ResourceModuleTest, AModuleWithoutVersionLoadsWithAnEmptyOne) {
  int status = -1;
  auto module = FromImage({{"strings.txt", "1\tone\n"}}, status);
  ASSERT_NE(module, nullptr) << status;
  EXPECT_TRUE(module->Version().empty());

  module =
      FromImage({{"strings.txt", "1\tone\n"}, {"version", "FileVersion=2.9.3.1299\n"}}, status);
  ASSERT_NE(module, nullptr) << status;
  // The key is given in lower case and still finds FileVersion.
  ASSERT_NE(FindVersionText(module->Version(), "fileversion"), nullptr);
  EXPECT_EQ(*FindVersionText(module->Version(), "fileversion"), "2.9.3.1299");
}

}  // namespace
}  // namespace zor::platform
