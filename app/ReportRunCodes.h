// What a batch report run ends with, in zormonitor and zorreport alike: the process's exit
// status. The messages of the checks both make are in server/MessageIds.h.
#pragma once

#include <cstdint>

#include "server/MessageIds.h"

namespace zor {

struct CReportRunCodes {
  // Exit statuses.
  static constexpr int kWritten = 0;         // the report file was written
  static constexpr int kNotWritten = 1;      // no report: the run failed or had nothing to write
  static constexpr int kCheckFailed = 2;     // an argument did not pass its check
  static constexpr int kLanguageFailed = 3;  // no language module (start-up)
  static constexpr int kIncomplete = 4;  // written, but the log of a day of the period is missing
};

}  // namespace zor
