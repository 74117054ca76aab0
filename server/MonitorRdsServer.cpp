/*
 * The monitor's server proxy: it connects CRdsServer to the manager's language module, credential
 * cache and user interaction. Messages go through CMonitorLicenseMessage over mainDialog_.
 * Connecting, reconnecting and retrying share abortState_, which records whether the last attempt
 * was given up. Credentials come from the manager first, else from a prompt whose answer may be
 * saved to the platform store and is cached in the manager.
 */
#include "server/MonitorRdsServer.h"

#include <new>

#include "platform/CredentialStore.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "server/MonitorManagerCL.h"
#include "server/ZorCredentialData.h"

namespace zor {
namespace {

// Texts of the language module.
constexpr std::int32_t kPromptCaption = 1208;
constexpr std::int32_t kPromptMessage = 1209;
constexpr std::int32_t kCaptionCredentials = 1210;

// Results of asking for credentials.
constexpr std::int32_t kCredentialsNotSaved = 505;
constexpr std::int32_t kBadUserName = 506;
constexpr std::int32_t kUserTextNotSplit = 507;
constexpr std::int32_t kNoCredentials = 508;
constexpr std::int32_t kPromptCancelled = 520;

}  // namespace

CMonitorRdsServer::CMonitorRdsServer(CMonitorManagerCL* manager)
    : CRdsServer(kMonitorClientKind), manager_(manager) {}

CMonitorRdsServer::~CMonitorRdsServer() = default;

platform::UserInteraction& CMonitorRdsServer::Interaction() const {
  // Without an interaction of its own, the proxy uses the process's current one.
  return interaction_ ? *interaction_ : platform::CurrentUserInteraction();
}

String CMonitorRdsServer::Text(std::int32_t id) const {
  // Without a manager or module, or with no such text, the result is empty.
  const platform::ResourceModule* module = manager_ ? manager_->ResourceModule() : nullptr;
  const String* text = module ? module->FindText(id) : nullptr;
  return text ? *text : String();
}

void CMonitorRdsServer::Show(std::int32_t code, std::int32_t captionId, const String& insertion) {
  CMonitorLicenseMessage message(manager_ ? manager_->ResourceModule() : nullptr);
  message.SetUserInteraction(&Interaction());
  message.ShowMessage(code, captionId, mainDialog_, insertion);
}

void CMonitorRdsServer::ShowWithError(std::int32_t code, std::int32_t error, std::int32_t captionId,
                                      const String& insertion) {
  CMonitorLicenseMessage message(manager_ ? manager_->ResourceModule() : nullptr);
  message.SetUserInteraction(&Interaction());
  message.ShowMessageWithError(code, error, captionId, mainDialog_, insertion);
}

std::int32_t CMonitorRdsServer::ConnectServerFile(CServerFile& description) {
  // An empty display name fails with kNoAddress without calling Connect.
  std::int32_t result = kNoAddress;
  if (!description.DisplayName().empty()) {
    const String appName = manager_ ? manager_->ApplicationName() : String();
    const String version = manager_ ? manager_->ProgramVersion() : String();
    result = Connect(description.File().GetFullPath(), description.DisplayName(), appName, version,
                     String());
  }
  // The connect result becomes the abort state, which TryAgain returns unless it is
  // kStatusGivenUp.
  abortState_ = result;
  return result;
}

// Loops until CreateAndCheck succeeds (kStatusReconnected, reconnected true) or the run gives up
// (0, abort state kStatusGivenUp, reconnected false).
std::int32_t CMonitorRdsServer::Reconnect(bool& reconnected) {
  reconnected = false;
  while (true) {
    if (CreateAndCheck()) {
      reconnected = true;
      return kStatusReconnected;
    }
    // Silent runs wait for nobody; a declined credential prompt was the user's answer already.
    if (IsSilent() || GetStatus().code == kStatusGivenUp) {
      abortState_ = kStatusGivenUp;
      return 0;
    }
    platform::WaitForServerRequest request;
    request.serverName = DisplayName();
    request.parent = mainDialog_;
    if (Interaction().WaitForServer(request) != platform::kWaitTryAgain) {
      abortState_ = kStatusGivenUp;
      return 0;
    }
    // The user chose to try again, so the given-up state is cleared before the next attempt.
    abortState_ = 0;
  }
}

std::int32_t CMonitorRdsServer::TryAgain() {
  // Only a given-up state is retried; 0 or any other failure is returned unchanged.
  if (abortState_ != kStatusGivenUp) return abortState_;
  bool reconnected = false;
  Reconnect(reconnected);
  // Still given up: kStatusGivenUp is returned.
  if (!reconnected) return abortState_;
  abortState_ = 0;
  ForgetSession();
  return 0;
}

std::int32_t CMonitorRdsServer::PromptCredentials(String& domain, String& user,
                                                  platform::SecureString& password,
                                                  const String& target) {
  try {
    // Cached or stored credentials are used without prompting.
    if (manager_ && manager_->FindCredentials(domain, user, password, target)) return 0;
    // Silent runs never prompt; they fail with kNoCredentials.
    if (IsSilent()) return kNoCredentials;

    platform::CredentialPromptRequest request;
    request.targetName = CredentialTargetName(target);
    request.caption = Text(kPromptCaption);
    request.message = Text(kPromptMessage);
    request.parent = mainDialog_;
    request.saveChecked = true;

    platform::CredentialPromptAnswer answer = Interaction().PromptCredentials(request);
    // A bad user name shows its message and prompts again, as often as it recurs.
    while (answer.result == platform::kPromptBadUserName) {
      Show(kBadUserName, kCaptionCredentials, target);
      answer = Interaction().PromptCredentials(request);
    }

    std::int32_t result = 0;
    std::int32_t platformError = 0;
    String newDomain, newUser;
    // The first matching case sets the result: cancelled, another prompt failure, an unsplittable
    // user text, then a failed save. A save is only tried when the user text splits.
    if (answer.result == platform::kPromptCancelled) {
      result = kPromptCancelled;
    } else if (answer.result != platform::kPromptOk) {
      result = kNoCredentials;
    } else if (!SplitUserText(answer.userText, target, newDomain, newUser)) {
      result = kUserTextNotSplit;
    } else if (answer.save) {
      platform::StoredCredential stored;
      stored.type = platform::kGenericCredential;
      stored.targetName = request.targetName;
      stored.userName = answer.userText;
      stored.password = answer.password;
      platformError = platform::SystemCredentialStore().Write(stored);
      if (platformError != 0) result = kCredentialsNotSaved;
    }

    // Every failure but a failed save ends as kStatusGivenUp. ConnectByName does not show that
    // status, and Reconnect stops on it without waiting for the server.
    if (result != 0 && result != kCredentialsNotSaved) {
      // Shown here, so the refused connection is not shown again on top of it.
      Show(result, kCaptionCredentials, target);
      return kStatusGivenUp;
    }
    if (result == kCredentialsNotSaved) {
      // Not saved, yet good for this process: one message says so, with the store's reason.
      ShowWithError(kCredentialsNotSaved, platformError, kCaptionCredentials, target);
    }
    // The cache entry is built before the outputs take the domain, user and password by move, so
    // FindCredentials finds them later in this process.
    if (manager_) {
      manager_->Credentials().Append(
          CZorCredentialData(newDomain, newUser, answer.password, target));
    }
    domain = std::move(newDomain);
    user = std::move(newUser);
    password = std::move(answer.password);
    return 0;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

std::int32_t CMonitorRdsServer::ReleaseUser(std::int32_t userNumber) {
  // Asked directly, not through Execute: a lost server is not waited for here.
  std::int32_t result = 0;
  try {
    result = ReleaseUserCall(userNumber);
  } catch (const std::bad_alloc&) {
    result = kStatusOutOfMemory;
  }
  // Busy statuses are returned unchanged for the caller. Any other failure is shown unless the run
  // is silent, then reported as kStatusGivenUp.
  if (result != 0 && !IsBusyStatus(result)) {
    if (!IsSilent()) ShowWithError(kStepRelease, result, kCaptionServer, DisplayName());
    result = kStatusGivenUp;
  }
  return result;
}

}  // namespace zor
