// What the command line of zorusage asks for: the switches of zorreport (the definition aside),
// the server whose report stream to read instead of the folders, and where the outputs go.
#pragma once

#include "app/ReportSwitches.h"
#include "foundation/String.h"

namespace zor {

class CZorUsageArgument : public CReportSwitches {
 public:
  // Takes one argument; switches arrive without their "-" or "/". Unknown switches and plain
  // arguments change nothing.
  void ParseArgument(StringView text, bool isSwitch);

  const String& StandbyFolder() const { return standbyFolder_; }
  const String& ServerName() const { return serverName_; }
  // The base path of the outputs; "usage" when none was given.
  const String& Output() const { return output_; }

 private:
  String standbyFolder_;
  String serverName_;
  String output_ = u"usage";
};

// Every argument after the program name, in order, as zorreport takes them.
void ParseZorUsageCommandLine(CZorUsageArgument& args, int argc, const char* const* argv);

}  // namespace zor
