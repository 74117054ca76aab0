// Loading the list of a server's connections: license clients and monitors.
#pragma once

#include <vector>

#include "foundation/String.h"
#include "serverdata/ServerQuestions.h"
#include "serverdata/ZorUserData.h"

namespace zor {

// How this monitor names itself in the connection list of an older server.
struct MonitorIdentity {
  String title;    // the product name of the language resources (text 1055)
  String version;  // this program's version
};

// Generation 3: appends one record per connection, the clients first, then the monitors. A
// connection whose record the server does not give is left out. Stops once the connection is
// aborted; the records appended so far stay.
void LoadConnections(ServerQuestions& server, std::vector<_zoruserdata>& connections);

// Generations 1 and 2: the same, each record built field by field. An abort between two questions
// drops the record being built.
void LoadConnectionsItemwise(ServerQuestions& server, const MonitorIdentity& self,
                             std::vector<_zoruserdata>& connections);

}  // namespace zor
