// The command-line walk and the switches it recognises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ZorMonitorArgument.h"

namespace zor {
namespace {

// Puts a program name in front as argv[0], as a real command line has. The c_str pointers stay
// valid because words lives until ParseCommandLine returns.
CZorMonitorArgument Parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"zormonitor"};
  for (const auto& w : words) argv.push_back(w.c_str());
  CZorMonitorArgument args;
  ParseCommandLine(args, static_cast<int>(argv.size()), argv.data());
  return args;
}

TEST(ZorMonitorArgumentTest, EmptyCommandLineKeepsDefaults) {
  CZorMonitorArgument a = Parse({});
  // With no switches, every flag is false, every number 0 and every text empty.
  EXPECT_FALSE(a.CreateReport() || a.Silent() || a.ReadDirect() || a.Utc());
  EXPECT_EQ(a.LanguageId(), 0);
  EXPECT_EQ(a.LastDays(), 0);
  EXPECT_EQ(a.LastHours(), 0);
  EXPECT_TRUE(a.ServerName().empty() && a.DefinitionFile().empty() && a.From().empty());
}

TEST(ZorMonitorArgumentTest, TextSwitches) {
  // A switch starts with '/' or '-' and its key is matched without regard to case. Everything
  // after the first colon is kept as the value, spaces and backslashes included. A repeated switch
  // keeps its last value ("a" then "b" gives "b"), and "/To:" gives an empty value.
  struct Case {
    std::vector<std::string> words;
    std::u16string server, xml, path, from, to;
  } cases[] = {
      {{"/Servername:LicSrv"}, u"LicSrv", u"", u"", u"", u""},
      {{"-SERVERNAME:LicSrv"}, u"LicSrv", u"", u"", u"", u""},
      {{"-sErVeRnAmE:MixedCase"}, u"MixedCase", u"", u"", u"", u""},
      {{"/Xmlfile:C:\\defs\\r.xml"}, u"", u"C:\\defs\\r.xml", u"", u"", u""},
      {{"/Zorpath:/var/log/zor"}, u"", u"", u"/var/log/zor", u"", u""},
      {{"/From:01.02.2024 08:30:00", "/To:"}, u"", u"", u"", u"01.02.2024 08:30:00", u""},
      {{"/Servername:a", "/Servername:b"}, u"b", u"", u"", u"", u""},
      // Not switches, a doubled prefix, a value switch without its colon, an unknown switch.
      {{"Servername:x", "//Servername:y", "/Servername", "/Bogus:z"}, u"", u"", u"", u"", u""},
  };
  // Each failure is tagged with the case's first word so the failing row can be found.
  for (const auto& c : cases) {
    CZorMonitorArgument a = Parse(c.words);
    EXPECT_EQ(a.ServerName(), c.server) << c.words[0];
    EXPECT_EQ(a.DefinitionFile(), c.xml) << c.words[0];
    EXPECT_EQ(a.LogFolder(), c.path) << c.words[0];
    EXPECT_EQ(a.From(), c.from) << c.words[0];
    EXPECT_EQ(a.To(), c.to) << c.words[0];
  }
}

TEST(ZorMonitorArgumentTest, NumberSwitches) {
  // A non-numeric or empty value gives 0, and a negative one is kept (-3). A leading space and
  // trailing text are tolerated: " 12x" gives 12. The expected 1031 for 66567 equals that number's
  // low 16 bits (0x10407 leaves 0x0407).
  struct Case {
    std::string word;
    int lang, days, hours;
  } cases[] = {
      {"/Lang:1031", 1031, 0, 0},  {"/Lang:abc", 0, 0, 0},      {"/Lang:66567", 1031, 0, 0},
      {"/Lang:", 0, 0, 0},         {"/Lastdays:-3", 0, -3, 0},  {"/Lasthours: 12x", 0, 0, 12},
      {"/LASTDAYS:7", 0, 7, 0},
  };
  for (const auto& c : cases) {
    CZorMonitorArgument a = Parse({c.word});
    EXPECT_EQ(a.LanguageId(), c.lang) << c.word;
    EXPECT_EQ(a.LastDays(), c.days) << c.word;
    EXPECT_EQ(a.LastHours(), c.hours) << c.word;
  }
}

// Flags, once set, stay set: the later "/Timezone:Local" does not clear Utc. Only "utc", in any
// case, sets it, "CET" does not, and a flag written with a value such as "/createreport:1" is not
// recognised.
TEST(ZorMonitorArgumentTest, FlagsStaySet) {
  CZorMonitorArgument a = Parse({"-CreateReport", "/SILENT", "/readdirect", "/Timezone:utc",
                                 "/Timezone:Local", "/silent:yes"});
  EXPECT_TRUE(a.CreateReport());
  EXPECT_TRUE(a.Silent());
  EXPECT_TRUE(a.ReadDirect());
  EXPECT_TRUE(a.Utc());
  EXPECT_FALSE(Parse({"/Timezone:CET"}).Utc());
  EXPECT_FALSE(Parse({"/createreport:1"}).CreateReport());
}

}  // namespace
}  // namespace zor
