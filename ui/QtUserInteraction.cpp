/*
 * Passes each user-interaction request straight to a dialog function, using the resource module
 * given at construction.
 */
#include "ui/QtUserInteraction.h"

#include <QWidget>

#include "ui/CredentialDialog.h"
#include "ui/MessageDialog.h"
#include "ui/WaitServerDialog.h"

namespace zor::ui {

platform::MessageAnswer QtUserInteraction::ShowMessage(const platform::MessageBoxRequest& request) {
  return ShowMessageDialog(module_, request);
}

int QtUserInteraction::WaitForServer(const platform::WaitForServerRequest& request) {
  // The request's parent must be a QWidget or null, because the static cast does not check it.
  return RunWaitServerDialog(module_, request.serverName, static_cast<QWidget*>(request.parent));
}

platform::CredentialPromptAnswer QtUserInteraction::PromptCredentials(
    const platform::CredentialPromptRequest& request) {
  return RunCredentialDialog(module_, request);
}

}  // namespace zor::ui
