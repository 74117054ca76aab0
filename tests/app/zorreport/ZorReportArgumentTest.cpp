/*
 * Checks the report program's command-line parser. It follows the same prefix, case and
 * first-colon rules as the monitor, over its own set of switches. Parse prepends a program name so
 * the parser skips argv[0] as it would on a real command line. The tests cover values that contain
 * colons, words that are not switches of this program, and repeated switches.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/zorreport/ZorReportArgument.h"

namespace zor {
namespace {

// argv is taken by value, so the program name can be inserted at its front without touching the
// caller's list.
CZorReportArgument Parse(std::vector<const char*> argv) {
  argv.insert(argv.begin(), "zorreport");
  CZorReportArgument args;
  ParseZorReportCommandLine(args, static_cast<int>(argv.size()), argv.data());
  return args;
}

TEST(ZorReportArgumentTest, SwitchesInTheMonitorsStyle) {
  const CZorReportArgument args = Parse(
      {"-XMLFILE:/defs/a:b.xml", "/zorpath:logs", "-StandbyPath:/standby", "-From:1.2.2024 8:00",
       "/to:2.2.2024", "-LastDays:3", "-lasthours:-4", "-timezone:utc", "/SILENT", "-Lang:66567"});
  EXPECT_EQ(args.DefinitionFile(), u"/defs/a:b.xml");  // only the first colon ends the key
  EXPECT_EQ(args.LogFolder(), u"logs");
  EXPECT_EQ(args.StandbyFolder(), u"/standby");
  EXPECT_EQ(args.From(), u"1.2.2024 8:00");
  EXPECT_EQ(args.To(), u"2.2.2024");
  EXPECT_EQ(args.LastDays(), 3);
  EXPECT_EQ(args.LastHours(), -4);
  EXPECT_TRUE(args.Utc());
  EXPECT_TRUE(args.Silent());
  EXPECT_EQ(args.LanguageId(), 1031);
}

TEST(ZorReportArgumentTest, WhatIsNotASwitchOfThisProgramChangesNothing) {
  // The monitor's own switches (-Servername, -createreport) change nothing here. Neither do a
  // missing colon, a doubled prefix, a flag given a value, a non-UTC time zone, a non-numeric day
  // count or an empty word.
  const CZorReportArgument args =
      Parse({"Xmlfile:plain.xml", "--Zorpath:two-prefixes", "-silent:yes", "-Zorpath",
             "-createreport", "-Servername:srv", "-Timezone:CET", "-Lastdays:many", ""});
  EXPECT_TRUE(args.DefinitionFile().empty());
  EXPECT_TRUE(args.LogFolder().empty());
  EXPECT_FALSE(args.Silent());
  EXPECT_FALSE(args.Utc());
  EXPECT_EQ(args.LastDays(), 0);
}

TEST(ZorReportArgumentTest, LastValueWinsAndFlagsStaySet) {
  // Text switches keep their last value, while the UTC flag is not cleared by a later "local".
  const CZorReportArgument args =
      Parse({"-Zorpath:first", "-Zorpath:second", "-Timezone:UTC", "-Timezone:local"});
  EXPECT_EQ(args.LogFolder(), u"second");
  EXPECT_TRUE(args.Utc());
}

}  // namespace
}  // namespace zor
