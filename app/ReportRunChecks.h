// The checks both batch programs make before a report, zormonitor -createreport and zorreport:
// the definition file, the period and the log folders. Each failure is told with its message and
// kept as the status; every check runs, so one run can tell several.
#pragma once

#include <cstdint>
#include <functional>

#include "app/ReportRunCodes.h"
#include "app/ReportSwitches.h"
#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "reporting/ReportPeriod.h"

namespace zor {

class CReportRunChecks : public CReportRunCodes {
 public:
  // Tells one message: its id, the texts of its first and second insertions and a system error
  // (0 for none).
  using Tell = std::function<void(std::int32_t id, const String& text1, const String& text2,
                                  std::int32_t error)>;

  // The clock gives "now" for a period that ends now.
  CReportRunChecks(Tell tell, const Clock& clock);

  // 410 when no definition file is named; 415 with the text when the named file does not exist.
  // With emptyFailsBoth an empty text fails both, as the monitor's batch run has it.
  void CheckDefinition(const String& file, bool emptyFailsBoth);
  // Works out the period of the switches, telling each failed check. False when the run ends at
  // once: a to text that is no date.
  bool CheckPeriod(const CReportSwitches& args);
  const CReportPeriod& Period() const { return period_; }
  // The folder when it is a folder whose files can be read; else empty, told as 416 when there
  // is nothing at its place, 435 when it is no folder (a file, a FIFO), 436 with the system's
  // error when it may not be listed or searched.
  String CheckLogFolder(const String& folder);
  // The ZOR data folder of the installation, with its trailing separator, when it exists; else
  // 413 and empty.
  String DefaultLogFolder();

  // 0, or the id of the last failed check.
  std::int32_t Status() const { return status_; }
  bool Failed() const { return status_ != 0; }
  // The exit status of a run whose checks failed: kCheckFailed when an argument failed its
  // check; kNotWritten when only a log folder that is there could not be read.
  int FailedExitStatus() const { return argumentFailed_ ? kCheckFailed : kNotWritten; }

 private:
  void Fail(std::int32_t id, const String& text = String(), std::int32_t error = 0);

  Tell tell_;
  const Clock& clock_;
  CReportPeriod period_;
  std::int32_t status_ = 0;
  bool argumentFailed_ = false;
};

}  // namespace zor
