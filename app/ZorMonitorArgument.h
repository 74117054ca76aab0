// What the command line asks for.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

class CZorMonitorArgument {
 public:
  // Takes one argument of the command-line walk; switches arrive without their "-" or "/".
  void ParseArgument(StringView text, bool is_switch, bool is_last);

  std::uint16_t LanguageId() const { return language_id_; }
  std::int32_t LastDays() const { return last_days_; }
  std::int32_t LastHours() const { return last_hours_; }
  bool CreateReport() const { return create_report_; }
  bool ReadDirect() const { return read_direct_; }
  bool Silent() const { return silent_; }
  bool Utc() const { return utc_; }
  const String& DefinitionFile() const { return definition_file_; }
  const String& LogFolder() const { return log_folder_; }
  const String& From() const { return from_; }
  const String& To() const { return to_; }
  const String& ServerName() const { return server_name_; }

 private:
  std::uint16_t language_id_ = 0;
  std::int32_t last_days_ = 0;
  std::int32_t last_hours_ = 0;
  bool create_report_ = false;
  bool read_direct_ = false;
  bool silent_ = false;
  bool utc_ = false;
  String definition_file_;
  String log_folder_;
  String from_;
  String to_;
  String server_name_;
};

// The command-line walk: every argument after the program name, in order; one that begins with
// "-" or "/" is a switch and loses that character. Arguments are 8-bit text of the locale.
void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv);

}  // namespace zor
