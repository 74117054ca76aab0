// Whether a report's file would take the place of one of the files its run reads: the
// definition, or a day log of the period in a log folder that takes part. Such a report is not
// made, so that no run loses its own input.
#pragma once

#include <initializer_list>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "reporting/ReportingFile.h"

namespace zor {

// output: the report file's path; a link there counts as itself, as the report replaces the link
// and not its target. dayFiles: the day files of the folders that take part (nullptr for one
// that does not), whatever day they are set to; every day from `from` to `to` is looked at.
bool ReplacesAnInput(const String& output, const String& definition,
                     std::initializer_list<const CReportingFile*> dayFiles,
                     const DateTimeValue& from, const DateTimeValue& to);

}  // namespace zor
