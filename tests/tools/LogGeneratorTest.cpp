/*
 * Drives CLogGenerator to write report log days into memory and checks what it writes. Generate
 * collects each day's bytes; Lines and Fields then undo the file form (byte-order mark, CR LF line
 * ends, TAB-separated fields); CReportRecord parses each line so that its grammar, sessions,
 * counts and borrows can be judged. The tests vary the options from Small() or from the defaults.
 * They check that the same seed gives the same bytes, how both encodings compare, how many lines a
 * day holds, the file names and folder writing, and the checks of Validate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "support/ScopedCodePage.h"
#include "support/TempDir.h"
#include "tools/loggen/LogGenerator.h"

namespace zor::tools {
namespace {

// One written day: its yyyymmdd number and exactly the bytes the generator wrote for it.
struct DayText {
  std::uint32_t day;
  std::string bytes;
};

// Runs the generator until it has no day left. The day number is read before WriteNextDay, so it
// must match the day the returned stats name, and the stats' byte count must match what reached
// the stream.
std::vector<DayText> Generate(const LogGeneratorOptions& options) {
  CLogGenerator generator(options);
  std::vector<DayText> days;
  while (generator.HasNextDay()) {
    std::ostringstream out;
    const std::uint32_t day = generator.NextDayNumber();
    const LogDayStats stats = generator.WriteNextDay(out);
    EXPECT_EQ(stats.day, day);
    EXPECT_EQ(stats.bytes, out.str().size());
    days.push_back({day, out.str()});
  }
  return days;
}

// The file's text, split at CR LF; the last line must end with CR LF too.
std::vector<String> Lines(const std::string& bytes, LogEncoding encoding) {
  String text;
  // UTF-16LE must start with the FF FE mark and have an even length. Decoding starts after the
  // mark, low byte first, so the bytes 41 00 give 'A'.
  if (encoding == LogEncoding::Utf16Le) {
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
  } else {
    // FromEightBit decodes with the process's current 8-bit code page, so a ScopedCodePage changes
    // what this branch reads.
    text = FromEightBit(bytes);
  }
  std::vector<String> lines;
  std::size_t start = 0;
  // Each CR LF closes one line and moves start past it. For "a\r\nb\r\n" the lines are "a" and "b"
  // and start ends at 6, the text's size; a text ending in "b" without CR LF leaves start short,
  // the check below fails and that tail is dropped.
  for (std::size_t at; (at = text.find(u"\r\n", start)) != String::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Splits at every TAB and keeps empty fields, so there is always one field more than TABs:
// "a\t\tb" gives "a", "", "b", and an empty line gives one empty field.
std::vector<String> Fields(const String& line) {
  std::vector<String> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(u'\t', start)) != String::npos; start = at + 1) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// With a firstDay of 20231230 and 20 days, the third day is 20240101 and the last is 20240118.
LogGeneratorOptions Small() {
  LogGeneratorOptions o;
  o.firstDay = 20231230;  // over a year's end, a weekend and a leap year's first days
  o.days = 20;
  o.users = 40;
  o.eventsPerDay = 300;
  o.seed = 7;
  return o;
}

// Every line keeps to the record grammar, in the file form: fifteen TAB-separated fields, empty
// ones in their place, times of the file's day in order, consecutive event numbers.
TEST(LogGeneratorTest, LinesFollowTheRecordGrammarOfTheDayFile) {
  const auto days = Generate(Small());
  ASSERT_EQ(days.size(), 20u);
  EXPECT_EQ(days.front().day, 20231230u);
  EXPECT_EQ(days[2].day, 20240101u);
  EXPECT_EQ(days.back().day, 20240118u);

  std::int32_t lastId = 0;
  std::set<int> emptyFields;
  std::set<std::int32_t> actions;
  for (const DayText& d : days) {
    // The day number is split into parts: 20240101 gives 2024, 1, 1.
    const DateTimeValue dayStart = DateTimeValue::FromParts(static_cast<int>(d.day / 10000),
                                                            static_cast<int>(d.day / 100 % 100),
                                                            static_cast<int>(d.day % 100));
    // Values count days, so a timestamp of this file must be at least the last one, less a 1e-9
    // rounding margin, and below dayStart + 1.0, the next midnight.
    double lastTime = dayStart.Value();
    for (const String& line : Lines(d.bytes, LogEncoding::Utf16Le)) {
      const auto f = Fields(line);
      ASSERT_EQ(f.size(), 15u) << ToUtf8(line);
      // Across the whole run each of fields 4, 11, 12 and 13 must be empty at least once; the
      // check is at the end.
      for (int i : {4, 11, 12, 13}) {
        if (f[static_cast<std::size_t>(i)].empty()) emptyFields.insert(i);
      }
      CReportRecord r;
      ASSERT_TRUE(r.ParseLine(line)) << ToUtf8(line);
      EXPECT_EQ(r.eventId, lastId + 1);
      lastId = r.eventId;
      ASSERT_TRUE(r.timestamp.IsValid()) << ToUtf8(line);
      EXPECT_GE(r.timestamp.Value(), lastTime - 1e-9) << ToUtf8(line);
      EXPECT_LT(r.timestamp.Value(), dayStart.Value() + 1.0);
      lastTime = r.timestamp.Value();
      EXPECT_FALSE(r.user.empty());
      EXPECT_EQ(r.domain, f[4]);
      EXPECT_EQ(r.computer, f[5]);
      EXPECT_EQ(r.bundle, f[11]);
      EXPECT_EQ(r.itemList1, f[13]);
      actions.insert(r.action);

      std::vector<CSMReport> entries;
      r.GetItemList0(entries);
      r.GetItemList1(entries);
      // Actions from 100 up are server events and carry no item entries; any other record must
      // carry at least one.
      const bool server = r.action >= 100;
      EXPECT_EQ(entries.empty(), server) << ToUtf8(line);
      for (const CSMReport& e : entries) {
        EXPECT_GE(e.inUse, 0);
        EXPECT_LE(e.inUse, e.issued);
        EXPECT_LE(e.borrowed, e.borrowIssued);
        EXPECT_EQ(e.value5, 0);
        EXPECT_EQ(e.changing, 0);
      }
      std::int32_t n = 0;
      DateTimeValue d1, d2, d3;
      r.GetDateGroup(n, d1, d2, d3);
      if (!server) {
        EXPECT_TRUE(n == 1 || n == 2) << ToUtf8(line);
        EXPECT_TRUE(d1.IsValid()) << ToUtf8(line);
      }
      const std::int32_t code = r.GetStatusCode();
      // A record with a nonzero status code must name a reference in either slot.
      if (code != 0) {
        EXPECT_TRUE(r.GetReference0() > 0 || r.GetReference1() > 0) << ToUtf8(line);
      }
    }
  }
  EXPECT_EQ(emptyFields, (std::set<int>{4, 11, 12, 13}));
  // Each of these action codes must occur at least once in the 20 days.
  for (std::int32_t a : {10, 20, 30, 40, 100, 400}) EXPECT_TRUE(actions.count(a)) << a;
}

// Sessions hold together: a connection's IN follows its OUT with the same user and items, the
// in-use counts move by one per taken or returned license, and refused requests change nothing.
TEST(LogGeneratorTest, SessionsAndCountsAreConsistent) {
  LogGeneratorOptions o = Small();
  o.days = 40;
  std::map<std::int32_t, String> openOut;  // connection -> user and items of its OUT
  std::map<std::pair<String, std::int32_t>, std::int32_t> inUse;  // (bundle, item) -> in use
  std::map<std::int32_t, std::vector<String>> borrowsByUser;
  int sessions = 0, refused = 0, repeats = 0;
  for (const DayText& d : Generate(o)) {
    for (const String& line : Lines(d.bytes, LogEncoding::Utf16Le)) {
      CReportRecord r;
      ASSERT_TRUE(r.ParseLine(line));
      std::vector<CSMReport> entries;
      r.GetItemList0(entries);
      r.GetItemList1(entries);
      // The key joins user, computer and the item numbers in order, so an IN matches its OUT only
      // with the same user, computer and items.
      String key = r.user + u"|" + r.computer + u"|";
      for (const CSMReport& e : entries) key += FromUtf8(std::to_string(e.number) + ",");
      // Actions 20 to 22 count as OUT, 10 to 19 as IN.
      const bool out = r.action >= 20 && r.action <= 22;
      const bool in = r.action >= 10 && r.action <= 19;
      // Only OUT or borrow actions (30 to 32) may be refused. A refusal must report the in-use
      // count last seen for the item, and it is skipped by the session bookkeeping.
      if (r.GetStatusCode() != 0) {
        ++refused;
        EXPECT_TRUE(out || (r.action >= 30 && r.action <= 32));
        for (const CSMReport& e : entries) {
          auto it = inUse.find({r.bundle, e.number});
          if (it != inUse.end()) {
            EXPECT_EQ(e.inUse, it->second);
          }
        }
        continue;
      }
      if (out || in) {
        for (const CSMReport& e : entries) {
          // An item's first sighting is seeded one step away, so it always passes. After that an
          // OUT must raise the last count by one and an IN lower it by one: an OUT at 5 seeds 4,
          // then an IN must report 4.
          auto it = inUse.try_emplace({r.bundle, e.number}, out ? e.inUse - 1 : e.inUse + 1).first;
          EXPECT_EQ(e.inUse, it->second + (out ? 1 : -1)) << ToUtf8(line);
          it->second = e.inUse;
        }
      }
      if (out) {
        // userId serves as the connection; a second OUT on an open connection fails.
        EXPECT_TRUE(openOut.emplace(r.userId, key).second) << "connection used twice";
      } else if (in) {
        auto it = openOut.find(r.userId);
        ASSERT_NE(it, openOut.end()) << "IN without OUT: " << ToUtf8(line);
        EXPECT_EQ(it->second, key) << ToUtf8(line);
        openOut.erase(it);
        ++sessions;
      }
      if (r.action == 30 || r.action == 31 || r.action == 32) {
        std::int32_t n = 0;
        DateTimeValue d1, d2, d3;
        r.GetDateGroup(n, d1, d2, d3);
        // Borrows are remembered per user by the text of their start date, so a repeat after a
        // restart is recognised by that date.
        const String stamp = FromUtf8(std::to_string(d1.Value()));
        auto& seen = borrowsByUser[r.userId];
        // After a restart the server repeats a borrow it knows, with the borrow's own time.
        if (std::find(seen.begin(), seen.end(), stamp) != seen.end()) {
          ++repeats;
        } else {
          // A new borrow starts at the record's own time, give or take one second (1/86400 of a
          // day).
          EXPECT_NEAR(d1.Value(), r.timestamp.Value(), 1.0 / 86400);
          seen.push_back(stamp);
        }
      }
    }
  }
  EXPECT_GT(sessions, 1000);
  EXPECT_GT(refused, 0);
  EXPECT_GT(repeats, 0) << "no restart with a borrow in force: choose another seed";
}

// Same options give the same bytes day by day; seed 8 must change every one of the three days.
TEST(LogGeneratorTest, SameSeedSameBytesOtherSeedOtherBytes) {
  LogGeneratorOptions o = Small();
  o.days = 3;
  const auto a = Generate(o);
  const auto b = Generate(o);
  o.seed = 8;
  const auto c = Generate(o);
  ASSERT_EQ(a.size(), 3u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].bytes, b[i].bytes);
    EXPECT_NE(a[i].bytes, c[i].bytes);
  }
}

// The 8-bit form holds the same text as the UTF-16 form, names with umlauts included.
TEST(LogGeneratorTest, EightBitFileHoldsTheSameText) {
  LogGeneratorOptions o = Small();
  o.days = 2;
  // 400 users, so that names with letters outside ASCII occur.
  o.users = 400;
  const auto wide = Generate(o);
  o.encoding = LogEncoding::EightBit;
  const auto narrow = Generate(o);
  bool nonAscii = false;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // The 8-bit form has no byte-order mark.
    EXPECT_NE(narrow[i].bytes.substr(0, 2), "\xFF\xFE");
    const auto w = Lines(wide[i].bytes, LogEncoding::Utf16Le);
    EXPECT_EQ(w, Lines(narrow[i].bytes, LogEncoding::EightBit));
    for (const String& l : w) {
      for (char16_t c : l) nonAscii |= c > 0x7F;
    }
  }
  EXPECT_TRUE(nonAscii);
  // As a server of Western Europe writes them: Windows-1252, not UTF-8.
  std::string all;
  for (const auto& day : narrow) all += day.bytes;
  // In Windows-1252 ü is the single byte FC; its two-byte UTF-8 form must not appear.
  EXPECT_NE(all.find("j\xFCrgen"), std::string::npos);
  EXPECT_EQ(all.find("j\xC3\xBCrgen"), std::string::npos);

  // Another code page by name: the same text in its bytes.
  test::ScopedCodePage utf8(u"UTF-8");
  const auto utf8Days = Generate(o);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    EXPECT_EQ(Lines(wide[i].bytes, LogEncoding::Utf16Le),
              Lines(utf8Days[i].bytes, LogEncoding::EightBit));
  }
  EXPECT_NE(utf8Days[0].bytes.find("\xC3\xBC"), std::string::npos);
}

// Whatever the seed and the number of users, every line has the log's fifteen fields and text
// that is whole: no lone surrogate, no control character, no replacement for a letter cut in
// two, in either encoding. Names shortened from letters outside ASCII once cut a letter in half,
// and the TAB behind it went into the broken letter.
TEST(LogGeneratorTest, EveryLineHasTheLogsFieldsAndWholeTextForAnySeedAndUserCount) {
  std::uint64_t checked = 0;
  // 4 seeds, 3 user counts and 2 encodings make 24 one-day runs of 4000 asked events each.
  for (const std::uint64_t seed : {1u, 3u, 7u, 11u}) {
    for (const int users : {40, 500, 2000}) {
      for (const LogEncoding encoding : {LogEncoding::Utf16Le, LogEncoding::EightBit}) {
        LogGeneratorOptions o;
        o.days = 1;
        o.users = users;
        o.eventsPerDay = 4000;
        o.seed = seed;
        o.encoding = encoding;
        for (const DayText& d : Generate(o)) {
          for (const String& line : Lines(d.bytes, encoding)) {
            ++checked;
            const auto f = Fields(line);
            ASSERT_EQ(f.size(), 15u)
                << "seed " << seed << ", " << users << " users: " << ToUtf8(line);
            for (std::size_t i = 0; i < line.size(); ++i) {
              const char16_t c = line[i];
              // A high surrogate (D800 to DBFF) must be followed by a low one (DC00 to DFFF); a
              // low one on its own fails.
              const bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
              const bool paired =
                  high && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000;
              // Allowed are TAB and anything from 0x20 up, except DEL and U+FFFD.
              ASSERT_TRUE((c >= 0x20 || c == u'\t') && c != 0xFFFD && c != 0x7F && !low &&
                          (!high || paired))
                  << "seed " << seed << ", " << users << " users: " << ToUtf8(line);
              // The low half of a pair has been checked with its high half and is skipped.
              if (paired) ++i;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 100000u);
}

TEST(LogGeneratorTest, BusyServerWritesAboutTheAskedEventsPerDay) {
  LogGeneratorOptions o;
  o.days = 14;
  o.eventsPerDay = 2000;
  o.users = 500;
  std::uint64_t lines = 0;
  for (const DayText& d : Generate(o)) lines += Lines(d.bytes, LogEncoding::Utf16Le).size();
  // The mean over 14 days must lie between 1700 and 2300 lines.
  EXPECT_NEAR(static_cast<double>(lines) / 14, 2000.0, 300.0);
}

TEST(LogGeneratorTest, FileNamesAndFolder) {
  // Primary names end in u before .rlog, PrimaryShort names do not, and Standby names carry a
  // Standby prefix.
  EXPECT_EQ(CLogGenerator::FileName(LogFileKind::Primary, 20240305), "Zor20240305u.rlog");
  EXPECT_EQ(CLogGenerator::FileName(LogFileKind::PrimaryShort, 20240305), "Zor20240305.rlog");
  EXPECT_EQ(CLogGenerator::FileName(LogFileKind::Standby, 20240305), "StandbyZor20240305u.rlog");

  test::TempDir dir;
  LogGeneratorOptions o = Small();
  // Starting on 2024-02-28, three days cross the leap day: 28 and 29 February, then 1 March.
  o.firstDay = 20240228;
  o.days = 3;
  o.fileKind = LogFileKind::Standby;
  CLogGenerator generator(o);
  std::uint64_t lines = 0, bytes = 0;
  std::string failed;
  // 0 means success; lines and bytes receive the totals, and bytes must equal the summed sizes of
  // the three files.
  ASSERT_EQ(generator.WriteFolder(dir.str(), lines, bytes, failed), 0);
  std::uint64_t size = 0;
  for (const char* name :
       {"StandbyZor20240228u.rlog", "StandbyZor20240229u.rlog", "StandbyZor20240301u.rlog"}) {
    ASSERT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    size += std::filesystem::file_size(dir.path() / name);
  }
  EXPECT_EQ(size, bytes);
  EXPECT_GT(lines, 0u);
  // A standby server's log starts with the standby taking over.
  const auto first =
      Lines(test::TempDir::Read(dir.path() / "StandbyZor20240228u.rlog"), LogEncoding::Utf16Le);
  ASSERT_FALSE(first.empty());
  // Field 8 holds the action, and a standby log's first record is 101.
  EXPECT_EQ(Fields(first[0])[8], u"101");

  CLogGenerator again(o);
  // A folder that does not exist gives a nonzero result, and failed names the path.
  EXPECT_NE(again.WriteFolder((dir.path() / "missing").string(), lines, bytes, failed), 0);
  EXPECT_NE(failed.find("missing"), std::string::npos);
}

TEST(LogGeneratorTest, ValidateNamesTheBadOption) {
  struct Row {
    const char* name;
    LogGeneratorOptions options;
    const char* problem;
  };
  auto with = [](auto change) {
    LogGeneratorOptions o;
    change(o);
    return o;
  };
  // Validate returns an empty text for valid options, otherwise the name of the first bad option.
  const Row rows[] = {
      {"defaults", {}, ""},
      {"April 31st", with([](auto& o) { o.firstDay = 20240431; }), "first day"},
      {"no leap day", with([](auto& o) { o.firstDay = 20230229; }), "first day"},
      {"no days", with([](auto& o) { o.days = 0; }), "number of days"},
      {"no users", with([](auto& o) { o.users = 0; }), "number of users"},
      {"negative events", with([](auto& o) { o.eventsPerDay = -1; }), "events per day"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CLogGenerator::Validate(row.options), row.problem) << row.name;
  }
  LogGeneratorOptions bad;
  bad.firstDay = 20240431;
  // A generator made with invalid options has no day to write.
  EXPECT_FALSE(CLogGenerator(bad).HasNextDay());
}

}  // namespace
}  // namespace zor::tools
