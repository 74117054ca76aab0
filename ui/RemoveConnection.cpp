/*
 * Removes a user connection in three steps. ConfirmUserRemoval asks the user and may run the login
 * dialog, then the server releases the connection, then the host refreshes.
 */
#include "ui/RemoveConnection.h"

#include "ui/LoginDlg.h"
#include "ui/logic/UserRemoval.h"

namespace zor::ui {

bool RemoveConnection(const platform::ResourceModule* module, const PageConnection& connection,
                      std::int32_t connectionId, bool isMonitor, QWidget* page, PageHost& host) {
  // Ids of zero or below, and connections that are missing or aborted, end here with nothing
  // asked.
  if (connectionId <= 0 || !connection.Usable()) return false;
  RemovalContext context;
  context.module = module;
  context.server = connection.questions;
  context.generation = connection.server->Generation();
  context.parent = page;
  // The lambda captures by reference, so it is only valid during this call.
  context.runLogin = [&] {
    CLoginDlg login(module, *connection.questions, page);
    QString error;
    return login.Create(error) && login.exec() == CLoginDlg::kAccepted;
  };
  if (!ConfirmUserRemoval(connectionId, isMonitor, context)) return false;
  // A nonzero result from ReleaseUser is a failure, and the pages are not refreshed.
  if (connection.server->ReleaseUser(connectionId) != 0) return false;
  host.Refresh();
  return true;
}

}  // namespace zor::ui
