// The user interaction while the monitor window runs: messages, the credential prompt and the
// wait for a lost server as dialogs of the language module.
#pragma once

#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"

namespace zor::ui {

class QtUserInteraction final : public platform::UserInteraction {
 public:
  explicit QtUserInteraction(const platform::ResourceModule* module) : module_(module) {}
  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override;
  int WaitForServer(const platform::WaitForServerRequest& request) override;
  platform::CredentialPromptAnswer PromptCredentials(
      const platform::CredentialPromptRequest& request) override;

 private:
  const platform::ResourceModule* module_;
};

}  // namespace zor::ui
