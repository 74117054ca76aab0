// The Delete key of the License and User pages: confirm, log in where the server wants it,
// release the connection and refresh.
#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/ResourceModule.h"
#include "ui/PageHost.h"

namespace zor::ui {

// True when the connection was released.
bool RemoveConnection(const platform::ResourceModule* module, const PageConnection& connection,
                      std::int32_t connectionId, bool isMonitor, QWidget* page, PageHost& host);

}  // namespace zor::ui
