// One poll of a server through the monitor's own proxy: connect silently (kept credentials only),
// ask for roles, licenses, connections and the license end, and log off on every way out.
#pragma once

#include "foundation/String.h"
#include "monitoring/ServerSnapshot.h"
#include "server/MonitorManagerCL.h"
#include "serverdata/NameSource.h"

namespace zor::monitoring {

// `names` gives display names and may be nullptr. Never throws; a failure is in the snapshot.
ServerSnapshot TakeSnapshot(CMonitorManagerCL& manager, const String& serverName,
                            const NameSource* names);

// Checks a snapshot for answers no server gives (negative counters); empty when it is sound.
std::string ImplausibleAnswer(const ServerSnapshot& snapshot);

}  // namespace zor::monitoring
