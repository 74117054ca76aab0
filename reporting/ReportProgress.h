// What a report run tells while it goes on, and the chance to stop it: the driver asks its
// observer at every stage and after every record of the server's report stream.
#pragma once

#include <cstddef>

namespace zor {

enum class ReportStage {
  kPresentState,  // the server's packets and the users holding licenses now
  kServerFacts,   // serial numbers, end date, version
  kServerLog,     // records of the server's report stream
  kLogFiles,      // the day logs of a folder
};

class ReportProgress {
 public:
  virtual ~ReportProgress() = default;
  // records: those read from the server's stream so far in this run. False stops the run: it
  // writes no report and leaves an earlier one as it was.
  virtual bool Continue(ReportStage stage, std::size_t records) = 0;
};

}  // namespace zor
