#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/StringTable.h"
#include "support/LanguageModules.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

TEST(StringTableTest, ReadsTextsWithTheirEscapes) {
  StringTable table;
  ASSERT_EQ(table.Parse("\xEF\xBB\xBF# comment\n"
                        "\n"
                        "1055\tZorMonitor\r\n"
                        "1213\t\\n\\nTwo lines\\tand a tab\n"
                        "1205\tdomain\\\\user # not a comment\n"
                        "7\t\n"
                        "65535\t\xC3\xA4 %1"),
            0);
  EXPECT_THAT(table.Texts(), testing::SizeIs(5));
  EXPECT_EQ(*table.Find(1055), u"ZorMonitor");
  EXPECT_EQ(*table.Find(1213), u"\n\nTwo lines\tand a tab");
  EXPECT_EQ(*table.Find(1205), u"domain\\user # not a comment");
  EXPECT_EQ(*table.Find(7), u"");
  EXPECT_EQ(*table.Find(65535), u"\u00e4 %1");
  EXPECT_EQ(table.Find(1), nullptr);
}

TEST(StringTableTest, RefusesAFaultyLineAndNamesIt) {
  struct Case {
    const char* name;
    const char* text;
    int line;
  } cases[] = {
      {"no tab", "1\tone\n2 two\n", 2},
      {"id 0", "0\tzero\n", 1},
      {"id above 16 bits", "65536\tbig\n", 1},
      {"signed id", "+5\tfive\n", 1},
      {"id with blanks", " 5\tfive\n", 1},
      {"empty id", "\tnothing\n", 1},
      {"unknown escape", "# c\n5\ta\\qb\n", 2},
      {"backslash at the end", "5\tend\\\n", 1},
      {"id given twice", "5\tone\n6\tsix\n5\ttwo\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringTable table;
    ASSERT_EQ(table.Parse("9\tbefore\n"), 0);
    int line = -1;
    EXPECT_EQ(table.Parse(c.text, &line), ENOEXEC);
    EXPECT_EQ(line, c.line);
    EXPECT_TRUE(table.Texts().empty());  // nothing of a faulty table, nor of the one before
  }
}

// Insertion markers and format directives of a text: "%1".."%4", "%d" and the like, sorted.
std::multiset<std::string> Markers(const String& text) {
  const std::string utf8 = ToUtf8(text);
  std::multiset<std::string> markers;
  static const std::regex kMarker("%[0-9A-Za-z]");
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), kMarker);
       it != std::sregex_iterator(); ++it) {
    markers.insert(it->str());
  }
  return markers;
}

StringTable ReadLanguage(const char* language) {
  const auto path = test::ResourceSources() / language / "strings.txt";
  StringTable table;
  int line = 0;
  EXPECT_EQ(table.Parse(test::TempDir::Read(path), &line), 0) << path << " line " << line;
  return table;
}

// The tables the build ships: every language has every text, with the same insertion points.
TEST(StringTableTest, LanguageTablesMatch) {
  const StringTable english = ReadLanguage("en-US");
  const StringTable german = ReadLanguage("de-DE");
  ASSERT_FALSE(english.Texts().empty());

  for (const auto& [id, text] : english.Texts()) {
    SCOPED_TRACE(id);
    const String* other = german.Find(id);
    ASSERT_NE(other, nullptr) << "missing in de-DE";
    EXPECT_EQ(Markers(text), Markers(*other));
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(other->empty());
  }
  for (const auto& [id, text] : german.Texts()) {
    EXPECT_NE(english.Find(id), nullptr) << id << " missing in en-US";
  }

  // The program's name is the same everywhere: other monitors are recognised by it.
  EXPECT_EQ(*english.Find(1055), u"ZorMonitor");
  EXPECT_EQ(*german.Find(1055), u"ZorMonitor");
}

// Texts the program asks for by id; a table that lost one shows an empty text there.
TEST(StringTableTest, LanguageTablesHoldEveryTextTheProgramUses) {
  const std::uint32_t kUsed[] = {
      // names, captions, buttons, pages, columns, units and details
      1006, 1008, 1009, 1010, 1011, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024,
      1025, 1028, 1029, 1030, 1039, 1041, 1042, 1043, 1045, 1046, 1047, 1055, 1087, 1088, 1089,
      1090, 1094, 1119, 1208, 1209, 1210, 1254, 1258, 1259, 1260, 1261, 1264, 1272, 1358, 1359,
      // languages
      1176, 1177, 1178, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187, 1188, 1189, 1190,
      1191, 1192, 1193, 1194, 1195, 1196, 1197, 1198,
      // messages
      1036, 1040, 1044, 1048, 1056, 1057, 1058, 1070, 1079, 1091, 1092, 1093, 1095, 1105, 1106,
      1107, 1108, 1109, 1110, 1112, 1116, 1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138,
      1142, 1164, 1174, 1175, 1204, 1205, 1206, 1207, 1211, 1213, 1243, 1255, 1256, 1257, 1284,
      1287, 1293, 1294, 1295, 1296, 1345, 1346, 1360, 1365,
      // messages of the batch run: days missing, a lost server, an output that is an input
      1149, 1150, 1151,
      // messages of the log and file readers and of the code page
      1143, 1144, 1145, 1146};
  for (const char* language : {"en-US", "de-DE"}) {
    const StringTable table = ReadLanguage(language);
    for (std::uint32_t id : kUsed) EXPECT_NE(table.Find(id), nullptr) << language << " " << id;
  }
}

}  // namespace
}  // namespace zor::platform
