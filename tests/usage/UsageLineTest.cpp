// The reading thread takes a line apart on its own (leading fields, then the fields behind the
// action from views): it must give what the report record gives for the same line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "usage/UsageLine.h"

namespace zor::usage {
namespace {

TEST(UsageLine, TheReadingThreadReadsALineAsTheRecordDoes) {
  const std::string lead = "#7\t2.1.2024\t10:00:05\tanna\tCORP \tPC-1\t11\tH1\t";
  const std::vector<std::string> cases = {
      lead + "20\t0\t0\tEng\t1001/5/0/2/0/0/0\t2001/9/1/3/0/0/0\t0",
      lead + "20\t4!0/1001!1/2002\t1,2\tDesign Pool  \t1001/5/0/2/0/0/0 \t\t0",
      lead + "21\t4!1/2002\t1\t\t,,1001//5/x7/3,,/,2002/1/2/3/4/5/6/7/8,1234567890/12/0/7\t12/a\t",
      lead + "30\t0\t0\tEng\t1001/5/0/2/0/0/0\t\t2/2.1.2024.9.30.0/0/0",
      lead + "40\t0\t0\tEng\t1001/5/0/2/1/0/0\t\t2/2.1.2024.9.30.0/3.1.2024.10.0.0/0",
      lead + "41\t0\t0\tEng\t1001/5/0/2/1/0/0\t\t0",
      lead + "20\t0",
      lead + "20",
      lead + "20\t\t\t\t\t\t\textra\tmore",
      lead + "20\t-3\t 1\tEng\t1001/ 5/0/ 2\t2001\t0\t",
      // Values of every length up to and beyond four digits, at the list's end too.
      lead + "20\t0\t0\tEng\t12345/1/0/2,9/99/999/9999/0,0012/0/0/0\t1001/5/0/2222\t0",
      lead + "20\t0\t0\tEng\t1001/5:/0/2,1002/5/0/3a/1\t7/1/2/3\t0",
      "#8\t2.1.2024\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0\t0\t\t1001/5/0/2/0/0/0\t\t0",
      // Times in other forms than the usual, or none.
      "#9\t31.2.2024\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024 09:00:00\t10:00:05\tben\t\tPC-2\t 12\tH2\t10\t0",
      "#9\t1.1.2024\t24:00:00\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t1.1.2024 23:59:59\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t10:00\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.100\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t30.12.1899\t00:00:01\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t31.12.9999\t23:59:59\tben\t\tPC-2\t\tH2\t10\t0",
      "#9\t01.03.2024\t0008:07:09\tben\t\tPC-2\t12\tH2\t10\t0",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const String line = FromUtf8(text);
    CReportRecord record;
    ASSERT_TRUE(record.ParseLine(line));
    std::vector<UsageEntry> whole;
    const UsageLine expected = LineOf(record, 2, whole);

    CReportRecord head;
    StringView rest;
    CReportRecord::LeadingTexts texts;
    ASSERT_TRUE(head.ParseLineHead(line, rest, texts));
    UsageLine got = LineHead(head, texts, 2);
    ASSERT_EQ(NeedsRest(got, INT64_MIN, INT64_MAX), got.timed);
    std::vector<UsageEntry> items;
    std::size_t systems = 0, modules = 0;
    ReadRest(rest, got, items, systems, modules);
    MakeKeys(got);

    EXPECT_EQ(got.action, expected.action);
    EXPECT_EQ(got.userId, expected.userId);
    EXPECT_EQ(got.timed, expected.timed);
    EXPECT_EQ(got.time, expected.time);
    EXPECT_EQ(got.user, expected.user);
    EXPECT_EQ(got.domain, expected.domain);
    EXPECT_EQ(got.computer, expected.computer);
    EXPECT_EQ(got.pool, expected.pool);
    EXPECT_EQ(got.bundle, expected.bundle);
    EXPECT_EQ(got.statusCode, expected.statusCode);
    EXPECT_EQ(got.reference0, expected.reference0);
    EXPECT_EQ(got.reference1, expected.reference1);
    EXPECT_EQ(got.borrowTimed, expected.borrowTimed);
    EXPECT_EQ(got.borrowTime, expected.borrowTime);
    EXPECT_EQ(got.bundleKey.Value(), expected.bundleKey.Value());
    EXPECT_EQ(got.userKey.Value(), expected.userKey.Value());
    EXPECT_EQ(got.connectionKey.Value(), expected.connectionKey.Value());
    // Of the entries the analysis reads the number, the issued count and the borrow limit.
    ASSERT_EQ(systems, expected.systems.size());
    ASSERT_EQ(modules, expected.modules.size());
    ASSERT_EQ(items.size(), whole.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].number, whole[i].number) << i;
      EXPECT_EQ(items[i].issued, whole[i].issued) << i;
      EXPECT_EQ(items[i].borrowIssued, whole[i].borrowIssued) << i;
    }
  }
}

}  // namespace
}  // namespace zor::usage
