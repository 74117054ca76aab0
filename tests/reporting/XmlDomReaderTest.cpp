// Report definitions: the format element by element, damaged documents, and documents that ask
// for things outside themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <vector>

#include "reporting/XmlDomReader.h"
#include "support/TempDir.h"

namespace zor::test {
namespace {

// Each test gets a fresh reader wired to four record lists. The expectations below show head
// records and one record per section going to top, list fields to list, summary fields to summary,
// and default-bundle summary fields to defaultBundle.
class DefinitionTest : public ::testing::Test {
 protected:
  // The targets are set only here, so loads keep appending to the same lists. Tests that load more
  // than once clear the lists themselves between loads.
  DefinitionTest() { reader.SetTargets(&top, &list, &summary, &defaultBundle); }

  // The bytes are passed with their length and no terminator, so an empty string loads zero bytes.
  // The result is the reader's status: 0 on success, otherwise a code such as kLoadFailed.
  std::int32_t Load(const std::string& xml) { return reader.LoadMemory(xml.data(), xml.size()); }

  // std::next walks from begin one element at a time. The caller must keep i below size(), which
  // each test checks with ASSERT_EQ before indexing.
  static const CReportingCtrl& At(const CReportingCtrlList& l, std::size_t i) {
    return *std::next(l.begin(), static_cast<std::ptrdiff_t>(i));
  }

  CReportingCtrlList top, list, summary, defaultBundle;
  CXmlDomReader reader;
};

// One document covers every element kind. The test expects unknown attributes (unknown="x") and
// unknown elements (comment, other) to be dropped without error, and a header attribute on a head
// field to be ignored.
TEST_F(DefinitionTest, ReadsAWholeDefinition) {
  ASSERT_EQ(Load(R"xml(<?xml version="1.0"?>
<logfile name="usage" extension=".txt" path="/reports/out" date="%d.%m.%Y" time="%H:%M"
         separator="Semicolon" sortorigin="TRUE" unknown="x">
  <head>
    <linespacing>2</linespacing>
    <text>Report of %DATE</text>
    <username header="ignored"/>
  </head>
  <list value="ALL">
    <text>Events</text>
    <UserName header="User" value="adm" format="%USER (%DOMAIN)"/>
    <datetime header="Time" format="%Y-%m-%d"/>
    <userid header="Id" intvalue="5"/>
    <action header="Action" value="all" skip="True"/>
    <comment>ignored element</comment>
  </list>
  <summary><bundle header="Bundle"/><totalinuse intvalue="all"/></summary>
  <summary value="action"><module/></summary>
  <defaultbundle_summary value="current"><totalfree header="Free"/></defaultbundle_summary>
  <other><username/></other>
</logfile>)xml"),
            0);
  // Path, name and extension are joined with one slash: "/reports/out" + "/" + "usage" + ".txt".
  EXPECT_EQ(reader.outputFile.GetFullPath(), u"/reports/out/usage.txt");
  EXPECT_EQ(reader.dateFormat, u"%d.%m.%Y");
  EXPECT_EQ(reader.timeFormat, u"%H:%M");
  // separator="Semicolon" is matched without regard to case and stored as the single unit ';'.
  EXPECT_EQ(reader.separator, u';');
  EXPECT_TRUE(reader.sortOrigin);

  // Head records, then one record per section, in document order.
  ASSERT_EQ(top.size(), 7u);
  EXPECT_EQ(At(top, 0).kind, kKindLineSpacing);
  EXPECT_EQ(At(top, 0).number, 2);
  EXPECT_EQ(At(top, 1).kind, kKindText);
  EXPECT_EQ(At(top, 1).text, u"Report of %DATE");
  EXPECT_EQ(At(top, 2).kind, kKindUserName);
  // A field written in head belongs to no section, so its section pointer stays nullptr.
  EXPECT_EQ(At(top, 2).section, nullptr);
  const CReportingCtrl& listSection = At(top, 3);
  EXPECT_EQ(listSection.kind, kKindList);
  // value="ALL" gives mode 3. The heading joins the four field headers with ';' in document order;
  // the text element adds no column.
  EXPECT_EQ(listSection.number, 3);
  EXPECT_EQ(listSection.text, u"User;Time;Id;Action");
  EXPECT_EQ(At(top, 4).kind, kKindSummary);
  // A summary with no value gets mode 3. Its heading is only "Bundle" because totalinuse has no
  // header.
  EXPECT_EQ(At(top, 4).number, 3);
  EXPECT_EQ(At(top, 4).text, u"Bundle");
  // value="action" is neither "all" nor "current", so this summary gets mode 1. Its heading is
  // empty because module has no header.
  EXPECT_EQ(At(top, 5).number, 1);
  EXPECT_EQ(At(top, 5).text, u"");
  EXPECT_EQ(At(top, 6).kind, kKindDefaultBundleSummary);
  EXPECT_EQ(At(top, 6).number, 2);

  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(At(list, 0).kind, kKindText);
  EXPECT_EQ(At(list, 0).text, u"Events");
  // The element name UserName matches in mixed case. value="adm" becomes a text filter, not a
  // numeric one, and the field points back to the list record held in top.
  const CReportingCtrl& user = At(list, 1);
  EXPECT_EQ(user.kind, kKindUserName);
  EXPECT_EQ(user.text, u"adm");
  EXPECT_FALSE(user.numericFilter);
  EXPECT_EQ(user.format, u"%USER (%DOMAIN)");
  EXPECT_EQ(user.section, &listSection);
  EXPECT_EQ(At(list, 2).format, u"%Y-%m-%d");
  // intvalue="5" stores the text "5" and marks the filter numeric.
  EXPECT_EQ(At(list, 3).text, u"5");
  EXPECT_TRUE(At(list, 3).numericFilter);
  EXPECT_EQ(At(list, 4).text, u"");  // "all" is no filter
  EXPECT_TRUE(At(list, 4).skip);

  ASSERT_EQ(summary.size(), 3u);
  // intvalue="all" clears the filter exactly as value="all" does and leaves numericFilter false.
  EXPECT_EQ(At(summary, 1).text, u"");
  EXPECT_FALSE(At(summary, 1).numericFilter);
  // Fields of the second summary element link to the second summary record, which sits at index 5
  // of top.
  EXPECT_EQ(At(summary, 2).section, &At(top, 5));
  ASSERT_EQ(defaultBundle.size(), 1u);
  EXPECT_EQ(At(defaultBundle, 0).kind, kKindTotalFree);
}

// The default mode depends on the element: a list with no value gets 1 and a summary gets 3.
// "current" gives 2 and "all" gives 3 in any case; any other word gives 1.
TEST_F(DefinitionTest, SectionModesFromTheirValue) {
  struct Case {
    const char* element;
    const char* value;  // nullptr: no attribute
    int mode;
  };
  const Case cases[] = {
      {"list", nullptr, 1},     {"list", "current", 2},
      {"list", "ALL", 3},       {"list", "action", 1},
      {"summary", nullptr, 3},  {"summary", "Current", 2},
      {"summary", "action", 1}, {"defaultbundle_summary", "all", 3},
  };
  for (const Case& c : cases) {
    // The targets persist across loads, so top is cleared for each case and top.front() is that
    // case's only section.
    top.clear();
    std::string xml = std::string("<logfile><") + c.element;
    if (c.value != nullptr) xml += std::string(" value=\"") + c.value + "\"";
    xml += "/></logfile>";
    ASSERT_EQ(Load(xml), 0);
    ASSERT_EQ(top.size(), 1u) << xml;
    EXPECT_EQ(top.front().number, c.mode) << xml;
  }
}

TEST_F(DefinitionTest, SeparatorJoinsTheHeadings) {
  struct Case {
    const char* attribute;
    const char16_t* heading;
  };
  // With no separator attribute the headings are joined by a tab. The unrecognised name "pipe"
  // falls back to the tab as well.
  const Case cases[] = {{"", u"User\tTime"},
                        {" separator=\"comma\"", u"User,Time"},
                        {" separator=\"BLANK\"", u"User Time"},
                        {" separator=\"semicolon\"", u"User;Time"},
                        {" separator=\"pipe\"", u"User\tTime"}};
  for (const Case& c : cases) {
    top.clear();
    // list is cleared too, because each load adds two field records.
    list.clear();
    ASSERT_EQ(Load(std::string("<logfile") + c.attribute +
                   "><list><username header=\"User\"/><datetime header=\"Time\"/></list>"
                   "</logfile>"),
              0);
    EXPECT_EQ(top.front().text, c.heading) << c.attribute;
  }
}

// Element names match in any case. A linespacing body that is not a number gives 0, as the second
// record shows.
TEST_F(DefinitionTest, LineSpacingAndNamesInAnyCase) {
  ASSERT_EQ(Load("<LogFile><HEAD><LineSpacing>3</LineSpacing><linespacing>x</linespacing>"
                 "<TEXT>a</TEXT></HEAD><LIST><USERNAME/><UserName/></LIST></LogFile>"),
            0);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(At(top, 0).number, 3);
  EXPECT_EQ(At(top, 1).number, 0);
  EXPECT_EQ(At(top, 2).text, u"a");
  EXPECT_EQ(list.size(), 2u);
}

// A well-formed document whose root is not logfile loads with status 0 and adds nothing. Empty
// input, an unclosed root, mismatched tags, non-XML text and a second root after the first all
// give kLoadFailed.
TEST_F(DefinitionTest, OtherRootOrDamagedDocuments) {
  EXPECT_EQ(Load("<report><list><username/></list></report>"), 0);
  EXPECT_TRUE(top.empty());
  EXPECT_TRUE(list.empty());
  for (const char* damaged : {"", "<logfile>", "<logfile><list></logfile>", "not xml at all",
                              "<logfile></logfile><second/>", "\xFF\xFE<\x00"}) {
    EXPECT_EQ(Load(damaged), CXmlDomReader::kLoadFailed) << damaged;
  }
  // A missing path and a directory are both refused with the general failure code.
  EXPECT_EQ(reader.Load(u"/nonexistent/definition.xml"), CXmlDomReader::kLoadFailed);
  TempDir dir;
  EXPECT_EQ(reader.Load(FromUtf8(dir.str())), CXmlDomReader::kLoadFailed);  // a directory
  // A FIFO is refused at once, not waited on for a writer.
  const std::string fifo = dir.str() + "/def.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(reader.Load(FromUtf8(fifo)), CXmlDomReader::kNotRegularFile);
}

// The &amp; entity and the CDATA section come back as literal text, and the UTF-8 bytes arrive as
// UTF-16 units.
TEST_F(DefinitionTest, ReadsFromAFileAndKeepsTextAsWritten) {
  TempDir dir;
  const auto path = dir.Write("def.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<logfile><head><text>Gr\xC3\xBC\xC3\x9F"
                              "e &amp; <![CDATA[<mehr>]]></text></head></logfile>");
  ASSERT_EQ(reader.Load(FromUtf8(path.string())), 0);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top.front().text, u"Gr\u00fc\u00dfe & <mehr>");

  // The same definition saved as UTF-16 with a byte-order mark.
  const String text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><logfile><head><text>"
      u"Gr\u00fc\u00dfe</text></head></logfile>";
  // The byte-order mark comes first. The loop then writes each unit low byte first, so the file is
  // little-endian as the mark says.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : text) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  // Cleared because the first load already left one record in top.
  top.clear();
  const auto wide = dir.Write("wide.xml", utf16);
  ASSERT_EQ(reader.Load(FromUtf8(wide.string())), 0);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top.front().text, u"Gr\u00fc\u00dfe");
}

// The document names an external DTD, a file entity, a network entity, a parameter entity and an
// XInclude. The test expects only the internal entity "inner" to expand, each external reference
// to become empty, and xi:include to add nothing. top therefore holds just the text record and the
// list section headed "inside".
TEST_F(DefinitionTest, NothingOutsideTheDocumentIsRead) {
  TempDir dir;
  const auto secret = dir.Write("secret.txt", "SECRET");
  const auto dtd = dir.Write("defs.dtd",
                             "<!ENTITY fromdtd \"SECRET\">\n"
                             "<!ATTLIST text extra CDATA \"SECRET\">");
  const std::string url = "file://" + secret.string();
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE logfile SYSTEM \"file://" +
      dtd.string() +
      "\" [\n"
      "  <!ENTITY inner \"inside\">\n"
      "  <!ENTITY outer SYSTEM \"" +
      url +
      "\">\n"
      "  <!ENTITY net SYSTEM \"http://127.0.0.1:9/x\">\n"
      "  <!ENTITY % param SYSTEM \"" +
      url +
      "\">\n"
      "  %param;\n"
      "]>\n"
      "<logfile xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
      "<head><text>a&inner;b&outer;c&net;d</text>"
      "<xi:include href=\"" +
      secret.string() +
      "\" parse=\"text\"/></head>"
      "<list><username header=\"&inner;\"/></list></logfile>";
  ASSERT_EQ(Load(xml), 0);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top.front().text, u"ainsidebcd");
  EXPECT_EQ(At(top, 1).text, u"inside");
}

// e0 is "lol" and each later entity holds ten references to the one before it. e11 would therefore
// expand to 3 × 10^11 units, and the load must fail rather than build that.
TEST_F(DefinitionTest, ExpandingEntitiesWithoutEndIsRefused) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE logfile [<!ENTITY e0 \"lol\">";
  for (int i = 1; i < 12; ++i) {
    xml += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&e" + std::to_string(i - 1) + ";";
    xml += "\">";
  }
  xml += "]><logfile><head><text>&e11;</text></head></logfile>";
  EXPECT_EQ(Load(xml), CXmlDomReader::kLoadFailed);
}

}  // namespace
}  // namespace zor::test
