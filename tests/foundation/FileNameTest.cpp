/*
 * Tests how CFileName splits a path into directory, base name and extension, and how it rebuilds
 * the full path from those parts, with relative directories made absolute against a PathStyle's
 * current directory. Each path case runs twice, once in Windows form and once turned into POSIX
 * form by ToPosix. Further tests cover location ids: install locations are asked of an
 * InstallDirectoryResolver, while current and temporary directories come from the style or the
 * host. Host file-system queries run on a real temporary directory: existence, creating parent
 * directories, the read-only bit, and links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/FileName.h"
#include "foundation/InstallDirectoryResolver.h"
#include "support/ScopedInstallDirectories.h"
#include "support/TempDir.h"

namespace zor {
namespace {

// The examples are written for a system with drives and backslashes; the POSIX form of each drops
// the drive and turns backslashes into slashes.
String ToPosix(StringView windows) {
  String out(windows);
  // A drive is dropped only when the second character is a colon, so "C:\logs" becomes "/logs"
  // while a relative "a\.." keeps its first characters.
  if (out.size() >= 2 && out[1] == u':') out.erase(0, 2);
  for (auto& c : out) {
    if (c == u'\\') c = u'/';
  }
  return out;
}

// The fields in order are the separator, the absoluteness test, the current directory and the
// temporary directory. Relative cases expect "D:\w" and kTemporaryDirectory expects "C:\Temp" from
// these lambdas.
PathStyle WindowsStyle() {
  return PathStyle{u'\\', &PathStyle::IsAbsoluteWindows, [] { return String(u"D:\\w"); },
                   [] { return String(u"C:\\Temp"); }, nullptr};
}
PathStyle PosixStyle() {
  return PathStyle{u'/', &PathStyle::IsAbsoluteHost, [] { return String(u"/w"); },
                   [] { return String(u"/tmp"); }, nullptr};
}

// Expected results for one path; fullPath is what GetFullPath rebuilds from the parts, which need
// not be the path given.
struct PathCase {
  const char* name;
  String path;
  String directory;
  String baseName;
  String extension;
  String fullPath;
};

class FileNamePathTest : public ::testing::TestWithParam<bool> {};

// Written in Windows form only. Relative paths join "D:\w" and have their dot segments folded, an
// absolute path keeps its "..", and a ".." with nothing left to fold stays.
const PathCase kPathCases[] = {
    {"absolute", u"C:\\logs\\srv.rlog", u"C:\\logs\\", u"srv", u"rlog", u"C:\\logs\\srv.rlog"},
    {"relative is made absolute and folded", u"a\\..\\b\\x.txt", u"D:\\w\\b\\", u"x", u"txt",
     u"D:\\w\\b\\x.txt"},
    {"absolute keeps its dot segments", u"C:\\a\\..\\b\\x", u"C:\\a\\..\\b\\", u"x", u"",
     u"C:\\a\\..\\b\\x"},
    {"last dot splits", u"archive.tar.gz", u"", u"archive.tar", u"gz", u"archive.tar.gz"},
    {"single dot segments go", u".\\logs\\.\\x.rlog", u"D:\\w\\logs\\", u"x", u"rlog",
     u"D:\\w\\logs\\x.rlog"},
    {"rebuilt name without extension ends in a dot", u"sub\\report", u"D:\\w\\sub\\", u"report",
     u"", u"D:\\w\\sub\\report."},
    {"folding stops at the top", u"..\\..\\x.txt", u"D:\\..\\", u"x", u"txt", u"D:\\..\\x.txt"},
    {"trailing separator", u"C:\\logs\\", u"C:\\logs\\", u"", u"", u"C:\\logs\\"},
};

// The base name and extension hold no separators, so only the directory and the full path are
// turned into POSIX form.
TEST_P(FileNamePathTest, SplitNormaliseRebuild) {
  const bool posix = GetParam();
  const PathStyle style = posix ? PosixStyle() : WindowsStyle();
  auto form = [posix](const String& s) { return posix ? ToPosix(s) : s; };
  for (const auto& c : kPathCases) {
    CFileName name(style, form(c.path));
    EXPECT_EQ(name.GetDirectory(), form(c.directory)) << c.name;
    EXPECT_EQ(name.GetName(), c.baseName) << c.name;
    EXPECT_EQ(name.GetExtension(), c.extension) << c.name;
    EXPECT_EQ(name.GetFullPath(), form(c.fullPath)) << c.name;
  }
}

TEST_P(FileNamePathTest, PartsChangeTheRebuiltPath) {
  const bool posix = GetParam();
  const PathStyle style = posix ? PosixStyle() : WindowsStyle();
  auto form = [posix](const String& s) { return posix ? ToPosix(s) : s; };

  // A name built from a style alone has no parts, so it is empty and rebuilds to an empty path.
  CFileName name(style);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(name.GetFullPath(), u"");
  name.SetDirectory(CFileName::kGivenText, form(u"C:\\out"));
  EXPECT_FALSE(name.IsEmpty());
  EXPECT_EQ(name.GetDirectory(), form(u"C:\\out\\")) << "a trailing separator is added";
  name.SetFileName(u"day.2024.rlog");
  EXPECT_EQ(name.GetFullPath(), form(u"C:\\out\\day.2024.rlog"));
  // A leading dot given with the extension is not kept in it.
  name.SetExtension(u".xml");
  EXPECT_EQ(name.GetExtension(), u"xml");
  name.SetName(u"report");
  EXPECT_EQ(name.GetFullPath(), form(u"C:\\out\\report.xml"));
  // A file name without a dot clears the extension, and the rebuilt path then ends in a bare dot.
  name.SetFileName(u"plain");
  EXPECT_EQ(name.GetExtension(), u"");
  EXPECT_EQ(name.GetFullPath(), form(u"C:\\out\\plain."));
  // Given text that is not absolute is joined to the style's current directory, as with relative
  // paths in the constructor.
  name.SetDirectory(CFileName::kGivenText, u"rel");
  EXPECT_EQ(name.GetDirectory(), form(u"D:\\w\\rel\\"));
  name.SetDirectory(CFileName::kCurrentDirectory);
  EXPECT_EQ(name.GetDirectory(), form(u"D:\\w\\"));
  name.SetDirectory(CFileName::kTemporaryDirectory);
  EXPECT_EQ(name.GetDirectory(), posix ? String(u"/tmp/") : String(u"C:\\Temp\\"));
  name.SetDirectory(-3, String());
  EXPECT_EQ(name.GetDirectory(), u"") << "no text, no directory";

  // The copy rebuilds the same path, so the style and all parts travel with it.
  CFileName copy = name;
  EXPECT_EQ(copy.GetFullPath(), name.GetFullPath());
}

std::string StyleName(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "Posix" : "Windows";
}
INSTANTIATE_TEST_SUITE_P(Styles, FileNamePathTest, ::testing::Values(false, true), StyleName);

// A Windows path is absolute with a drive and a backslash, or as a UNC path; a bare drive or a
// rooted path without a drive is not. The host test needs a leading slash.
TEST(FileNameTest, AbsoluteDirectories) {
  EXPECT_TRUE(PathStyle::IsAbsoluteWindows(u"C:\\"));
  EXPECT_TRUE(PathStyle::IsAbsoluteWindows(u"\\\\host\\share\\"));
  EXPECT_FALSE(PathStyle::IsAbsoluteWindows(u"C:")) << "two characters count as relative";
  EXPECT_FALSE(PathStyle::IsAbsoluteWindows(u"\\data\\"));
  EXPECT_TRUE(PathStyle::IsAbsoluteHost(u"/"));
  EXPECT_FALSE(PathStyle::IsAbsoluteHost(u"a/"));
}

// The current directory "/" already ends in a separator, so joining it must not give "//logs".
TEST(FileNameTest, RootCurrentDirectoryIsNotDoubled) {
  const PathStyle style{u'/', &PathStyle::IsAbsoluteHost, [] { return String(u"/"); }, nullptr,
                        nullptr};
  CFileName name(style, u"logs/x.rlog");
  EXPECT_EQ(name.GetFullPath(), u"/logs/x.rlog");
}

// Answers "/root<n>" for location -n and notes every id it was asked for.
class NumberedInstall : public InstallDirectoryResolver {
 public:
  // Records every id it is asked for, so tests can check which locations reached the resolver. Any
  // id except kNone maps to "/root" plus the negated id, so -12 gives "/root12".
  String Resolve(int location) const override {
    asked.push_back(location);
    return location == kNone ? String() : FromUtf8("/root" + std::to_string(-location));
  }
  static constexpr int kNone = CFileName::kLicenseDataRoot;
  mutable std::vector<int> asked;
};

// Sweeps ids -30 to 0. The twelve install ids must be reported by IsInstallLocation and answered
// by the resolver, and no other id may reach it.
TEST(FileNameLocationTest, InstallDirectoriesComeFromTheResolverAndOnlyForTheirIds) {
  const std::set<int> install{-24, -23, -22, -16, -15, -14, -13, -12, -11, -10, -9, -8};
  NumberedInstall resolver;
  PathStyle style = PosixStyle();
  style.installDirectory = [&resolver](int location) { return resolver.Resolve(location); };
  // Makes the resolver the process's own, which the host style asks.
  test::ScopedInstallDirectories installed(resolver);
  for (int location = -30; location <= 0; ++location) {
    EXPECT_EQ(CFileName::IsInstallLocation(location), install.count(location) == 1) << location;
    // Through a style of its own and through the host's, which asks the process's resolver.
    for (const PathStyle* used : {static_cast<const PathStyle*>(&style), &PathStyle::Host()}) {
      resolver.asked.clear();
      CFileName name(*used);
      name.SetDirectory(location, u"/given");
      String expected = u"/given/";
      // An empty answer from the resolver leaves no directory; the given text is not used in its
      // place.
      if (location == NumberedInstall::kNone) {
        expected.clear();
      } else if (install.count(location) == 1) {
        expected = FromUtf8("/root" + std::to_string(-location) + "/");
      } else if (location == CFileName::kCurrentDirectory) {
        expected = u"/w/";
      } else if (location == CFileName::kTemporaryDirectory) {
        expected = u"/tmp/";
      }
      // The host's own current and temporary directories are tested below.
      const bool hostsOwn = used != &style && (location == CFileName::kCurrentDirectory ||
                                               location == CFileName::kTemporaryDirectory);
      if (!hostsOwn) {
        EXPECT_EQ(name.GetDirectory(), expected) << location;
      }
      // An install id is asked exactly once per SetDirectory; every other id is never asked.
      EXPECT_EQ(resolver.asked,
                install.count(location) == 1 ? std::vector<int>{location} : std::vector<int>{})
          << location;
    }
  }
}

// The host style is used here with no resolver installed.
TEST(FileNameLocationTest, WithoutAResolverInstallLocationsAreEmpty) {
  for (const int location : {CFileName::kZorDataRoot, CFileName::kOvkInstallCommonRoot}) {
    CFileName name;
    name.SetDirectory(location, u"/given");
    EXPECT_EQ(name.GetDirectory(), u"") << "the text is no stand-in for the installation's";
    EXPECT_TRUE(name.IsEmpty());
  }
}

// The host's temporary directory follows TMPDIR with a separator added, and falls back to "/tmp"
// when TMPDIR is empty. TMPDIR is put back before the current directory is checked.
TEST(FileNameHostTest, TemporaryAndCurrentDirectories) {
  test::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", dir.str().c_str(), 1);
  CFileName name;
  name.SetDirectory(CFileName::kTemporaryDirectory);
  EXPECT_EQ(name.GetDirectory(), FromUtf8(dir.str() + "/"));
  ::setenv("TMPDIR", "", 1);
  name.SetDirectory(CFileName::kTemporaryDirectory);
  EXPECT_EQ(name.GetDirectory(), u"/tmp/");
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  name.SetDirectory(CFileName::kCurrentDirectory);
  EXPECT_EQ(name.GetDirectory(), FromUtf8(std::filesystem::current_path().string() + "/"));
}

TEST(FileNameHostTest, FileSystemQuestions) {
  test::TempDir dir;
  const String root = FromUtf8(dir.str());

  // A name with no path exists nowhere, sets no bit, and counts creating no directories as
  // success.
  CFileName empty;
  EXPECT_FALSE(empty.Exists());
  EXPECT_FALSE(empty.SetReadOnly(true));
  EXPECT_EQ(empty.CreateDirectories(), 0);

  CFileName nested(root + u"/a/b/c/file.txt");
  EXPECT_FALSE(nested.Exists());
  // Creates only the directories above the file: the file itself is not made.
  EXPECT_EQ(nested.CreateDirectories(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a/b/c"));
  EXPECT_EQ(nested.CreateDirectories(), 0) << "levels that exist are fine";
  EXPECT_FALSE(nested.SetReadOnly(true)) << "no file yet";
  dir.Write("a/b/c/file.txt", "x");
  EXPECT_TRUE(nested.Exists());
  EXPECT_TRUE(CFileName(root + u"/a/b").Exists()) << "a directory exists too";

  const auto file = dir.path() / "a/b/c/file.txt";
  // The group write bit is set first so the test can tell which bits SetReadOnly clears and sets.
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  struct stat st {};
  EXPECT_TRUE(nested.SetReadOnly(true));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Making the file read-only clears every write bit, giving 0664 → 0444; clearing it gives back
  // only the owner's write bit, so 0444 → 0644.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(nested.SetReadOnly(false));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A link is not followed: the file it names, in another folder, keeps its read-only bit.
  const auto elsewhere = dir.Write("elsewhere/kept.txt", "x");
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0444), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (dir.path() / "a/link.txt").c_str()), 0);
  CFileName link(root + u"/a/link.txt");
  // SetReadOnly reports failure on a link rather than changing the file it points to.
  EXPECT_FALSE(link.SetReadOnly(false));
  ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  CFileName blocked(root + u"/a/b/c/file.txt/d/x.txt");
  // A regular file as one of the levels stops CreateDirectories, which returns the errno.
  EXPECT_EQ(blocked.CreateDirectories(), ENOTDIR) << "a file in the way";
}

}  // namespace
}  // namespace zor
