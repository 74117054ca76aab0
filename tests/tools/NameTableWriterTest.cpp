/*
 * Checks that name table text parsed by ParseNameTableText and turned into bytes by
 * BuildNameTableFile loads back through the CLITFile reader with the same names. The tests also
 * check that the demo table in the source tree parses and loads, and that each kind of faulty line
 * is rejected with a message naming its line. Parsing fills a NameTables value and reports
 * failures through the error string. The built byte vector is then handed to the reader unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/LITFile.h"
#include "tools/NameTableWriter.h"

namespace zor::tools {
namespace {

// The input mixes CRLF and LF endings and contains a comment line, a blank line and a line of kind
// "other". All of these must parse, but only system and module lines reach the file, so
// SystemName(1) falls back to its placeholder text.
TEST(NameTableWriterTest, WhatTheWriterWritesTheReaderReads) {
  NameTables tables;
  std::string error;
  ASSERT_TRUE(
      ParseNameTableText("# names\r\n\nsystem\t12\tStructura Design\r\n"
                         "module\t12\tClash Review\nsystem\t0\tZero\n"
                         "other\t1\tnot read by the monitor\nmodule\t65534\tLast\n",
                         tables, error))
      << error;
  const std::vector<std::uint8_t> file = BuildNameTableFile(tables);

  CLITFile reader;
  ASSERT_EQ(reader.LoadImage(file), 0);
  EXPECT_EQ(reader.SystemName(12), u"Structura Design");
  EXPECT_EQ(reader.SystemName(0), u"Zero");
  EXPECT_EQ(reader.ModuleName(12), u"Clash Review");
  // 65534 is the largest number the parser accepts, so the top of the range must survive the round
  // trip.
  EXPECT_EQ(reader.ModuleName(65534), u"Last");
  EXPECT_EQ(reader.SystemName(1), u"<System 1>");
  // Both sums leave out the file's last four bytes, so the reader's and the writer's checksums are
  // compared over exactly the same bytes.
  EXPECT_EQ(CLITFile::Checksum(std::span(file).first(file.size() - 4)),
            NameTableChecksum(file.data(), file.size() - 4));
}

TEST(NameTableWriterTest, TheDemoTableIsWellFormed) {
  // ZOR_SOURCE_DIR must be defined by the build so the test finds the demo file wherever it runs.
  const auto source = std::filesystem::path(ZOR_SOURCE_DIR);
  std::ifstream in(source / "tools" / "demo" / "names.txt");
  ASSERT_TRUE(in);
  // Reads the whole file as raw characters, so any CRLF endings reach the parser as they are.
  const std::string text(std::istreambuf_iterator<char>(in), {});
  NameTables tables;
  std::string error;
  ASSERT_TRUE(ParseNameTableText(text, tables, error)) << error;
  // The demo must hold at least ten entries of each kind.
  EXPECT_GE(tables.systems.size(), 10u);
  EXPECT_GE(tables.modules.size(), 10u);
  CLITFile reader;
  EXPECT_EQ(reader.LoadImage(BuildNameTableFile(tables)), 0);
}

TEST(NameTableWriterTest, FaultyLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"system\t1\tA\nsytem\t2\tB\n", "line 2: unknown kind \"sytem\""},
      {"system\t65535\tEnd marker\n", "line 1: number must be 0 to 65534"},
      {"system\t-1\tA\n", "line 1: number must be 0 to 65534"},
      {"system\t1x\tA\n", "line 1: number must be 0 to 65534"},
      {"module 1 A\n", "line 1: expected kind<TAB>number<TAB>name"},
      {"module\t1\t\n", "line 1: missing name"},
      {"module\t1\tA\nsystem\t1\tB\nmodule\t1\tC\n", "line 3: number 1 given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NameTables tables;
    std::string error;
    EXPECT_FALSE(ParseNameTableText(c.text, tables, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace zor::tools
