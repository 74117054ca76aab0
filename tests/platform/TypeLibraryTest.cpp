/*
 * Checks the text form of a type library descriptor and loading it from a file. Text written by
 * TypeLibraryDescriptorText must parse back to the same id and version 7.1. The parser accepts
 * comments, CR LF endings and blanks around "=". It refuses a missing marker or version, a version
 * without a minor part, a major part of 70000, a malformed id and a line without "=".
 * LoadTypeLibraryFile gives S_OK for a written descriptor and TYPE_E_CANTLOADLIBRARY for a file of
 * 10000 '#', a missing path or an empty one.
 */
#include <gtest/gtest.h>

#include "platform/TypeLibrary.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

TEST(TypeLibraryTest, ParsesDescriptors) {
  struct Row {
    const char* name;
    std::string text;
    bool ok;
    int major, minor;
  };
  const std::string id = "LibraryId={B94B8CC5-65AD-46EC-A98C-0FC80292D568}\n";
  const Row rows[] = {
      {"Written", TypeLibraryDescriptorText({kLibidZorLicenseServer, 7, 1}), true, 7, 1},
      {"CommentsAndCrLf", "# zor\r\nZorTypeLibrary=1\r\n" + id + "Version = 6.12\r\n", true, 6, 12},
      {"NoMarker", id + "Version=7.1\n", false, 0, 0},
      {"NoVersion", "ZorTypeLibrary=1\n" + id, false, 0, 0},
      {"BadVersion", "ZorTypeLibrary=1\n" + id + "Version=7\n", false, 0, 0},
      {"VersionTooLarge", "ZorTypeLibrary=1\n" + id + "Version=70000.1\n", false, 0, 0},
      {"BadId", "ZorTypeLibrary=1\nLibraryId={nope}\nVersion=7.1\n", false, 0, 0},
      {"LineWithoutEquals", "ZorTypeLibrary=1\n" + id + "Version=7.1\njunk\n", false, 0, 0},
  };
  for (const Row& row : rows) {
    TypeLibraryAttributes attributes;
    // Attributes are compared only for rows that should parse; refused rows are checked by the
    // return value alone.
    EXPECT_EQ(ParseTypeLibraryDescriptor(row.text, &attributes), row.ok) << row.name;
    if (row.ok) {
      EXPECT_EQ(attributes.libraryId, kLibidZorLicenseServer) << row.name;
      EXPECT_EQ(attributes.major, row.major) << row.name;
      EXPECT_EQ(attributes.minor, row.minor) << row.name;
    }
  }
}

TEST(TypeLibraryTest, LoadsFilesWithoutRegistering) {
  test::TempDir dir;
  const auto good = dir.Write("zor.tlb", TypeLibraryDescriptorText({kLibidZorLicenseServer, 7, 1}));
  const auto big = dir.Write("big.tlb", std::string(10000, '#'));
  TypeLibraryAttributes attributes;
  EXPECT_EQ(LoadTypeLibraryFile(FromUtf8(good.string()), &attributes), S_OK);
  EXPECT_EQ(attributes.major, 7);
  EXPECT_EQ(LoadTypeLibraryFile(FromUtf8(big.string()), &attributes), TYPE_E_CANTLOADLIBRARY);
  // A missing file and an empty path give the same code as an unreadable file, so a caller sees
  // one failure value for all three.
  EXPECT_EQ(LoadTypeLibraryFile(u"/nonexistent/zor.tlb", &attributes), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLibraryFile(u"", &attributes), TYPE_E_CANTLOADLIBRARY);
}

}  // namespace
}  // namespace zor::platform
