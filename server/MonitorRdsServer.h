// The monitor's server proxy: its user interaction (waiting for a lost server, asking for
// credentials, silent runs) and the abort state that tells callers to stop.
#pragma once

#include <cstdint>

#include "foundation/StatusCodes.h"
#include "platform/UserInteraction.h"
#include "server/RdsServer.h"
#include "server/ServerFile.h"

namespace zor {

class CMonitorManagerCL;

class CMonitorRdsServer : public CRdsServer {
 public:
  // manager: the credentials and the language module; may be nullptr (no credential list, texts
  // without a module).
  explicit CMonitorRdsServer(CMonitorManagerCL* manager = nullptr);
  ~CMonitorRdsServer() override;

  // Logs on to the server described: 0, or the failure, which also becomes the abort state.
  std::int32_t ConnectServerFile(CServerFile& description);
  // Removes a user's connection from the server (operation 1170). 0, or kStatusGivenUp when it
  // failed and that was shown.
  std::int32_t ReleaseUser(std::int32_t userNumber);

  bool IsSilent() const override { return silent_; }
  void SetSilent(bool silent) { silent_ = silent; }
  // 0 while usable; the failure of the last connect, or kStatusGivenUp after a lost connection was
  // given up.
  std::int32_t AbortState() const { return abortState_; }
  // After a lost server was given up: asks for it again as a lost connection does, with the wait
  // while it stays away. 0 once it answers (operations go on without a new log-on); otherwise the
  // abort state, which stays kStatusGivenUp.
  std::int32_t TryAgain();
  void SetMainDialog(void* dialog) { mainDialog_ = dialog; }
  void* MainDialog() const { return mainDialog_; }
  // Where windows are shown; nullptr (the default) for the process's current user interaction.
  void SetUserInteraction(platform::UserInteraction* interaction) { interaction_ = interaction; }

 protected:
  std::int32_t Reconnect(bool& reconnected) override;
  std::int32_t PromptCredentials(String& domain, String& user, platform::SecureString& password,
                                 const String& target) override;
  bool OperationsAbandoned() const override { return abortState_ == kStatusGivenUp; }

 private:
  platform::UserInteraction& Interaction() const;
  String Text(std::int32_t id) const;
  void Show(std::int32_t code, std::int32_t captionId, const String& insertion);
  void ShowWithError(std::int32_t code, std::int32_t error, std::int32_t captionId,
                     const String& insertion);

  CMonitorManagerCL* manager_;
  bool silent_ = false;
  std::int32_t abortState_ = 0;
  void* mainDialog_ = nullptr;
  platform::UserInteraction* interaction_ = nullptr;
};

}  // namespace zor
