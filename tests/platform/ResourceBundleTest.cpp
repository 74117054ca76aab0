/*
 * Tests for ResourceBundle, which reads a bundle image from a file through Open or from bytes
 * through Parse. It then answers Find with the bytes of a file entry and List with the children of
 * a directory. Most images come from the test helper BundleImage. It builds a bundle in format
 * version 1, 2 or 3 from file specs and exposes the offsets of its header, nodes, names and data,
 * so single fields can be overwritten to damage it. A failed Parse or Open is expected to leave
 * the bundle empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/ResourceBundle.h"
#include "support/BundleImage.h"
#include "support/LanguageModules.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

using test::BundleFileSpec;
using test::BundleImage;

// Copies the bytes into a string so contents compare with EXPECT_EQ and print readably on failure.
std::string Text(std::span<const std::byte> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Directory children get a trailing slash, so one list of strings shows both each name and its
// kind.
std::vector<std::string> Names(const std::vector<ResourceBundle::Child>& children) {
  std::vector<std::string> names;
  for (const auto& child : children) names.push_back(child.name + (child.isDirectory ? "/" : ""));
  return names;
}

// The spec names only files; the directories icons and icons/deep are implied by their paths.
const std::vector<BundleFileSpec> kSample = {
    {"a.txt", "alpha"},
    {"icons/1.svg", "<svg/>"},
    {"icons/deep/\xC3\xA4.txt", ""},  // a non-ASCII name and an empty entry
};

// The module the build made, read back whole: what rcc writes is what we read.
TEST(ResourceBundleTest, ReadsTheBuiltLanguageModule) {
  // Skipped rather than failed when the build produced no module, so the other tests still run.
  const auto path = test::BuiltLanguageModule("en-US");
  if (path.empty() || !std::filesystem::exists(path)) {
    GTEST_SKIP() << "language module not built: " << path;
  }
  ResourceBundle bundle;
  ASSERT_EQ(bundle.Open(path.string()), 0);
  EXPECT_EQ(bundle.FormatVersion(), 3u);

  std::span<const std::byte> data;
  ASSERT_EQ(bundle.Find("strings.txt", data), 0);
  EXPECT_EQ(Text(data), test::TempDir::Read(test::ResourceSources() / "en-US" / "strings.txt"));
  // A leading slash and a doubled slash are accepted and lead to the same entry as icons/8009.svg.
  ASSERT_EQ(bundle.Find("/icons//8009.svg", data), 0);
  EXPECT_EQ(Text(data), test::TempDir::Read(test::ResourceSources() / "icons" / "8009.svg"));
  ASSERT_EQ(bundle.Find("version", data), 0);
  EXPECT_TRUE(Text(data).starts_with("FileVersion=")) << Text(data);

  std::vector<ResourceBundle::Child> children;
  ASSERT_EQ(bundle.List("", children), 0);
  EXPECT_THAT(Names(children),
              testing::UnorderedElementsAre("icons/", "strings.txt", "templates/", "version"));
  ASSERT_EQ(bundle.List("icons", children), 0);
  // The icons directory must hold exactly one entry per .svg source file.
  std::size_t sources = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::ResourceSources() / "icons")) {
    sources += entry.path().extension() == ".svg";
  }
  EXPECT_EQ(children.size(), sources);
  // Every dialog template, with the language's texts in place of its text marks.
  ASSERT_EQ(bundle.List("templates", children), 0);
  std::vector<std::string> templates;
  for (const auto& entry :
       std::filesystem::directory_iterator(test::ResourceSources() / "templates")) {
    if (entry.path().extension() == ".ui") templates.push_back(entry.path().filename().string());
  }
  // Each .ui source must appear under templates, and the four named templates must be among them.
  // In 8000.ui the text mark must be gone and the label text present.
  EXPECT_THAT(Names(children), testing::UnorderedElementsAreArray(templates));
  EXPECT_THAT(templates, testing::IsSupersetOf({"8000.ui", "8001.ui", "8002.ui", "8003.ui"}));
  ASSERT_EQ(bundle.Find("templates/8000.ui", data), 0);
  EXPECT_NE(Text(data).find("<string>Server:</string>"), std::string::npos);
  EXPECT_EQ(Text(data).find("{{2700}}"), std::string::npos);
}

// Version 2 is read here, although the damage test below runs only versions 1 and 3.
TEST(ResourceBundleTest, ReadsEveryFormatVersion) {
  for (std::uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    BundleImage image(kSample, version);
    ResourceBundle bundle;
    ASSERT_EQ(bundle.Parse(image.image()), 0);
    EXPECT_EQ(bundle.FormatVersion(), version);
    std::span<const std::byte> data;
    ASSERT_EQ(bundle.Find("a.txt", data), 0);
    EXPECT_EQ(Text(data), "alpha");
    ASSERT_EQ(bundle.Find("icons/1.svg", data), 0);
    EXPECT_EQ(Text(data), "<svg/>");
    ASSERT_EQ(bundle.Find("icons/deep/\xC3\xA4.txt", data), 0);
    EXPECT_TRUE(data.empty());

    std::vector<ResourceBundle::Child> children;
    ASSERT_EQ(bundle.List("icons", children), 0);
    // ElementsAre checks order as well as names, so List must return 1.svg before deep/.
    EXPECT_THAT(Names(children), testing::ElementsAre("1.svg", "deep/"));
  }
}

TEST(ResourceBundleTest, LookupsThatFindNoFile) {
  ResourceBundle bundle;
  ASSERT_EQ(bundle.Parse(BundleImage(kSample).image()), 0);
  std::span<const std::byte> data;
  std::vector<ResourceBundle::Child> children;
  // A directory path, including the empty path of the root, gives kBundleIsDirectory rather than
  // bytes. A path through a file, a prefix of a name, or a name in different case gives
  // kBundleNoEntry.
  EXPECT_EQ(bundle.Find("icons", data), kBundleIsDirectory);
  EXPECT_EQ(bundle.Find("", data), kBundleIsDirectory);
  EXPECT_EQ(bundle.Find("b.txt", data), kBundleNoEntry);
  EXPECT_EQ(bundle.Find("A.TXT", data), kBundleNoEntry);  // names keep their case
  EXPECT_EQ(bundle.Find("a.txt/more", data), kBundleNoEntry);
  EXPECT_EQ(bundle.Find("icons/1.sv", data), kBundleNoEntry);
  EXPECT_EQ(bundle.List("a.txt", children), kBundleNoEntry);
  EXPECT_EQ(bundle.List("none", children), kBundleNoEntry);

  // A bundle that was never parsed has no root, so even List of the empty path reports
  // kBundleNoEntry.
  ResourceBundle empty;
  EXPECT_EQ(empty.Find("a.txt", data), kBundleNoEntry);
  EXPECT_EQ(empty.List("", children), kBundleNoEntry);
}

TEST(ResourceBundleTest, CompressedEntriesAreUnsupportedTheOthersStillRead) {
  // With either flag value the entry cannot be read, yet Parse still succeeds and the plain entry
  // beside it stays readable.
  for (std::uint16_t flag : {std::uint16_t{0x01}, std::uint16_t{0x04}}) {
    SCOPED_TRACE(flag);
    BundleImage image({{"packed.txt", "xxxx", flag}, {"plain.txt", "plain"}});
    ResourceBundle bundle;
    ASSERT_EQ(bundle.Parse(image.image()), 0);
    std::span<const std::byte> data;
    EXPECT_EQ(bundle.Find("packed.txt", data), kBundleUnsupported);
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(bundle.Find("plain.txt", data), 0);
    EXPECT_EQ(Text(data), "plain");
  }
}

// One way of damaging a valid image. The name feeds SCOPED_TRACE so a failing row can be
// identified.
struct Damage {
  const char* name;
  std::function<void(BundleImage&)> apply;
  bool flagWord = false;  // damages the flag word, which only version 3 has
};

// Every field that points somewhere, pointed outside, and every rule of the tree broken.
const Damage kDamages[] = {
    {"empty", [](BundleImage& b) { b.bytes().clear(); }},
    {"short header", [](BundleImage& b) { b.bytes().resize(19); }},
    {"header cut in its flag word", [](BundleImage& b) { b.bytes().resize(22); }, true},
    {"wrong magic", [](BundleImage& b) { b.bytes()[0] = 'Q'; }},
    {"version 0", [](BundleImage& b) { b.Poke32(4, 0); }},
    {"version 4", [](BundleImage& b) { b.Poke32(4, 4); }},
    {"unknown bundle flag", [](BundleImage& b) { b.Poke32(20, 0x02); }, true},
    {"tree past the end", [](BundleImage& b) { b.Poke32(8, 0xFFFFFFF0); }},
    {"tree without room for the root",
     [](BundleImage& b) { b.Poke32(8, static_cast<std::uint32_t>(b.bytes().size() - 5)); }},
    {"root is a file", [](BundleImage& b) { b.Poke16(b.Node("") + 4, 0); }},
    {"children past the tree", [](BundleImage& b) { b.Poke32(b.Node("") + 6, 100); }},
    {"first child past the tree", [](BundleImage& b) { b.Poke32(b.Node("") + 10, 0xFFFFFFFF); }},
    {"child count wrapping around",
     [](BundleImage& b) {
       // The count is 0xFFFFFFFF and the first child is 2, so first plus count wraps to 1 in
       // 32-bit arithmetic, and the bundle must still be refused.
       b.Poke32(b.Node("") + 6, 0xFFFFFFFF);
       b.Poke32(b.Node("") + 10, 2);
     }},
    {"child of two directories", [](BundleImage& b) { b.Poke32(b.Node("icons") + 10, 1); }},
    {"directory holding the root", [](BundleImage& b) { b.Poke32(b.Node("icons") + 10, 0); }},
    {"directory holding itself",
     [](BundleImage& b) {
       // The directory's first child becomes its own index, so following the children of icons
       // leads back to icons.
       b.Poke32(b.Node("icons") + 10, static_cast<std::uint32_t>(b.NodeIndex("icons")));
     }},
    {"names past the end", [](BundleImage& b) { b.Poke32(16, 0xFFFFFFFF); }},
    {"name offset past the end", [](BundleImage& b) { b.Poke32(b.Node("a.txt"), 0x7FFFFFF0); }},
    {"name longer than the bundle",
     [](BundleImage& b) { b.Poke16(b.NamesOffset() + b.Peek32(b.Node("a.txt")), 0xFFFF); }},
    {"empty name",
     [](BundleImage& b) { b.Poke16(b.NamesOffset() + b.Peek32(b.Node("icons/1.svg")), 0); }},
    {"name holding a slash",
     [](BundleImage& b) { b.Poke16(b.NamesOffset() + b.Peek32(b.Node("a.txt")) + 6, u'/'); }},
    {"data past the end", [](BundleImage& b) { b.Poke32(12, 0xFFFFFFF0); }},
    {"data offset past the end",
     [](BundleImage& b) { b.Poke32(b.Node("icons/1.svg") + 10, 0xFFFFFFF0); }},
    {"data longer than the bundle",
     [](BundleImage& b) { b.Poke32(b.DataOffset() + b.Peek32(b.Node("a.txt") + 10), 0x7FFFFFFF); }},
    {"unknown node flag", [](BundleImage& b) { b.Poke16(b.Node("a.txt") + 4, 0x10); }},
};

// Each row damages a fresh image, so rows never combine. After refusal the bundle must be empty,
// and a.txt, present in the undamaged image, must not be found.
TEST(ResourceBundleTest, DamagedBundlesAreRefused) {
  for (std::uint32_t version : {1u, 3u}) {
    for (const Damage& damage : kDamages) {
      if (damage.flagWord && version < 3) continue;
      SCOPED_TRACE(testing::Message() << "version " << version << ": " << damage.name);
      BundleImage image(kSample, version);
      damage.apply(image);
      ResourceBundle bundle;
      EXPECT_EQ(bundle.Parse(image.image()), kBundleBadFormat);
      EXPECT_TRUE(bundle.IsEmpty());
      std::span<const std::byte> data;
      EXPECT_EQ(bundle.Find("a.txt", data), kBundleNoEntry);
    }
  }
}

// The last node is always somebody's child, so no cut of the file leaves a whole tree.
TEST(ResourceBundleTest, EveryCutOfTheFileIsRefused) {
  // The cuts range from zero bytes up to one byte short of the whole image.
  const std::vector<std::byte> whole = BundleImage(kSample).image();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ResourceBundle bundle;
    EXPECT_EQ(bundle.Parse(std::vector<std::byte>(whole.begin(), whole.begin() + length)),
              kBundleBadFormat)
        << length;
  }
}

TEST(ResourceBundleTest, OpenReportsWhatKeptTheFileFromBeingRead) {
  test::TempDir dir;
  ResourceBundle bundle;
  // Open returns the errno value when the path cannot be opened as a file, and kBundleBadFormat
  // when the file opens but holds no bundle.
  EXPECT_EQ(bundle.Open((dir.path() / "missing.dll").string()), ENOENT);
  EXPECT_EQ(bundle.Open(dir.str()), EISDIR);
  EXPECT_EQ(bundle.Open(dir.Write("text.dll", "plain text, not a bundle").string()),
            kBundleBadFormat);
  const std::string fifo = (dir.path() / "fifo.dll").string();
  // mkfifo makes a named pipe with owner read and write permission, and no process ever writes to
  // it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(bundle.Open(fifo), kBundleBadFormat);  // refused at once, not waited on

  // The same bundle object opens a valid image next, so the failed opens before it do not stop it
  // from being reused.
  ASSERT_EQ(bundle.Open(dir.Write("good.dll", BundleImage(kSample).bytes()).string()), 0);
  std::span<const std::byte> data;
  ASSERT_EQ(bundle.Find("a.txt", data), 0);
  EXPECT_EQ(Text(data), "alpha");
  // A failed open leaves nothing of the bundle before it.
  EXPECT_EQ(bundle.Open((dir.path() / "missing.dll").string()), ENOENT);
  EXPECT_TRUE(bundle.IsEmpty());
}

}  // namespace
}  // namespace zor::platform
