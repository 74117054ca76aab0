// What the command line asks for.
#pragma once

#include "app/ReportSwitches.h"
#include "foundation/String.h"

namespace zor {

class CZorMonitorArgument : public CReportSwitches {
 public:
  // Takes one argument of the command-line walk; switches arrive without their "-" or "/".
  void ParseArgument(StringView text, bool is_switch, bool is_last);

  bool CreateReport() const { return create_report_; }
  bool ReadDirect() const { return read_direct_; }
  const String& ServerName() const { return server_name_; }
  // -storecredentials: keep a server's credentials for later runs.
  bool StoreCredentials() const { return store_credentials_; }

 private:
  bool create_report_ = false;
  bool read_direct_ = false;
  bool store_credentials_ = false;
  String server_name_;
};

// The command-line walk: every argument after the program name, in order; one that begins with
// "-" or "/" is a switch and loses that character. Arguments are 8-bit text of the locale.
void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv);

}  // namespace zor
