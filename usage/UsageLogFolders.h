// Reads the day logs of a period from the log folders into an analyser, day by day: the day's
// files (Zor<day>.rlog and Zor<day>u.rlog of the primary folder, StandbyZor<day>u.rlog of the
// standby folder) merged by time, so records reach the analyser in time order. The files are read
// and parsed on a thread of their own beside the analysis. Fills the head's inputs: the files,
// the days without any, the lines and the digest.
#pragma once

#include <string>

#include "usage/UsageAnalyzer.h"

namespace zor::usage {

// Folders are UTF-8 paths; an empty one is not read. Returns the number of files read whole.
int ReadLogFolders(const std::string& primary, const std::string& standby,
                   CUsageAnalyzer& analyzer);

}  // namespace zor::usage
