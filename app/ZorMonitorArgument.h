// What the command line asks for.
#pragma once

#include "app/ReportSwitches.h"
#include "foundation/String.h"

namespace zor {

class CZorMonitorArgument : public CReportSwitches {
 public:
  // Takes one argument of the command-line walk; switches arrive without their "-" or "/".
  void ParseArgument(StringView text, bool is_switch, bool is_last);

  bool CreateReport() const { return createReport_; }
  bool ReadDirect() const { return readDirect_; }
  const String& ServerName() const { return serverName_; }
  // -storecredentials: keep a server's credentials for later runs.
  bool StoreCredentials() const { return storeCredentials_; }

 private:
  bool createReport_ = false;
  bool readDirect_ = false;
  bool storeCredentials_ = false;
  String serverName_;
};

// The command-line walk: every argument after the program name, in order; one that begins with
// "-" or "/" is a switch and loses that character. Arguments are 8-bit text of the locale.
void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv);

}  // namespace zor
