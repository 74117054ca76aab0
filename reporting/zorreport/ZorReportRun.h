// One run of zorreport: the checks of the definition file, the period and the log folders, then
// one report from the day files through the engine.
#pragma once

#include <cstdint>

#include "app/LITFile.h"
#include "foundation/DateTime.h"
#include "reporting/zorreport/ZorReportArgument.h"
#include "reporting/zorreport/ZorReportMessages.h"

namespace zor {

class CZorReportRun {
 public:
  // Exit statuses of the program.
  static constexpr int kWritten = 0;         // the report file was written
  static constexpr int kNotWritten = 1;      // the report run failed or had nothing to write
  static constexpr int kCheckFailed = 2;     // an argument did not pass its check
  static constexpr int kLanguageFailed = 3;  // no language module (start-up)

  // Message ids of the checks.
  static constexpr std::int32_t kMsgNoDefinition = 410;
  static constexpr std::int32_t kMsgNoDefaultFolder = 413;
  static constexpr std::int32_t kMsgDefinitionMissing = 415;
  static constexpr std::int32_t kMsgFolderMissing = 416;
  static constexpr std::int32_t kMsgReportWritten = 422;

  // The clock gives "now" for a period that ends now.
  CZorReportRun(const CLITFile& names, CZorReportMessages& messages, const Clock& clock);

  // Runs every check, showing each failure, and makes the report when all passed. Without
  // "Standbypath:" the standby day logs are looked for in the primary log folder, as the
  // monitor's batch run does with its one folder.
  int Run(const CZorReportArgument& args);

  // The status of the checks: 0, or the id of the last failed one.
  std::int32_t CheckStatus() const { return status_; }

 private:
  void Fail(std::int32_t id, const String& text = String());
  // The folder of a log folder switch, or empty after its check failed.
  String CheckFolder(const String& text);

  const CLITFile& names_;
  CZorReportMessages& messages_;
  const Clock& clock_;
  std::int32_t status_ = 0;
};

// True when the path names an existing directory.
bool IsDirectory(const String& path);

}  // namespace zor
