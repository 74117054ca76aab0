// What the command line of zorreport asks for: switches written as the monitor's are, "-" or "/"
// followed by a name, value switches with their value after the first ":".
#pragma once

#include "app/ReportSwitches.h"
#include "foundation/String.h"

namespace zor {

class CZorReportArgument : public CReportSwitches {
 public:
  // Takes one argument; switches arrive without their "-" or "/". Unknown switches and plain
  // arguments change nothing.
  void ParseArgument(StringView text, bool isSwitch);

  const String& StandbyFolder() const { return standbyFolder_; }

 private:
  String standbyFolder_;
};

// Every argument after the program name, in order; one that begins with "-" or "/" is a switch
// and loses that character. Arguments are 8-bit text of the locale.
void ParseZorReportCommandLine(CZorReportArgument& args, int argc, const char* const* argv);

}  // namespace zor
