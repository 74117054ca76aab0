// What a batch report run ends with, in zormonitor and zorreport alike: the process's exit
// status, and the ids of the messages of the checks both make.
#pragma once

#include <cstdint>

namespace zor {

struct CReportRunCodes {
  // Exit statuses.
  static constexpr int kWritten = 0;         // the report file was written
  static constexpr int kNotWritten = 1;      // no report: the run failed or had nothing to write
  static constexpr int kCheckFailed = 2;     // an argument did not pass its check
  static constexpr int kLanguageFailed = 3;  // no language module (start-up)
  static constexpr int kIncomplete = 4;  // written, but the log of a day of the period is missing

  // Message ids.
  static constexpr std::int32_t kMsgNoDefinition = 410;
  static constexpr std::int32_t kMsgNoDefaultFolder = 413;
  static constexpr std::int32_t kMsgDefinitionMissing = 415;
  static constexpr std::int32_t kMsgFolderMissing = 416;
  static constexpr std::int32_t kMsgReportWritten = 422;
  static constexpr std::int32_t kMsgReportIncomplete = 426;
};

}  // namespace zor
