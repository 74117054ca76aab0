// The record of a silent report run's failures ("Reporting.err"): one more entry at its end,
// beside the report, or in the current directory when the report has no folder that takes it.
#pragma once

#include "foundation/BaseLineFile.h"
#include "foundation/String.h"

namespace zor {

// Opens the record `fileName` in `directory` (the current directory when empty) for an entry at
// its end; a missing record is made. When that folder does not exist or takes no record, the
// record in the current directory is opened instead. A record that is a link is replaced by a
// file of its own, so the entry never lands in the file the link names; one that is neither a
// file nor a link is left alone. False when no record could be opened: the entry is lost then.
bool OpenFailureRecord(const String& directory, StringView fileName, CBaseLineFile& file);

}  // namespace zor
