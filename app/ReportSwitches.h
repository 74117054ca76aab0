// The switches of a batch report that zormonitor and zorreport both take: the definition, the
// log folder, the period, the time zone, the language and silent mode.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

class CReportSwitches {
 public:
  std::uint16_t LanguageId() const { return languageId_; }
  std::int32_t LastDays() const { return lastDays_; }
  std::int32_t LastHours() const { return lastHours_; }
  bool Silent() const { return silent_; }
  bool Utc() const { return utc_; }
  const String& DefinitionFile() const { return definitionFile_; }
  const String& LogFolder() const { return logFolder_; }
  const String& From() const { return from_; }
  const String& To() const { return to_; }

 protected:
  // Takes a switch (without its "-" or "/") that is one of these; false for any other.
  bool TakeReportSwitch(StringView text);

 private:
  std::uint16_t languageId_ = 0;
  std::int32_t lastDays_ = 0;
  std::int32_t lastHours_ = 0;
  bool silent_ = false;
  bool utc_ = false;
  String definitionFile_;
  String logFolder_;
  String from_;
  String to_;
};

}  // namespace zor
