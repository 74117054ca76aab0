// What the command line of zorreport asks for: switches written as the monitor's are, "-" or "/"
// followed by a name, value switches with their value after the first ":".
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

class CZorReportArgument {
 public:
  // Takes one argument; switches arrive without their "-" or "/". Unknown switches and plain
  // arguments change nothing.
  void ParseArgument(StringView text, bool isSwitch);

  std::uint16_t LanguageId() const { return languageId_; }
  std::int32_t LastDays() const { return lastDays_; }
  std::int32_t LastHours() const { return lastHours_; }
  bool Silent() const { return silent_; }
  bool Utc() const { return utc_; }
  const String& DefinitionFile() const { return definitionFile_; }
  const String& LogFolder() const { return logFolder_; }
  const String& StandbyFolder() const { return standbyFolder_; }
  const String& From() const { return from_; }
  const String& To() const { return to_; }

 private:
  std::uint16_t languageId_ = 0;
  std::int32_t lastDays_ = 0;
  std::int32_t lastHours_ = 0;
  bool silent_ = false;
  bool utc_ = false;
  String definitionFile_;
  String logFolder_;
  String standbyFolder_;
  String from_;
  String to_;
};

// Every argument after the program name, in order; one that begins with "-" or "/" is a switch
// and loses that character. Arguments are 8-bit text of the locale.
void ParseZorReportCommandLine(CZorReportArgument& args, int argc, const char* const* argv);

}  // namespace zor
