/*
 * Holds the language module, the current server proxy and this process's credential cache.
 * ConnectByName makes a new proxy with NewServer, finds the server file and connects, showing
 * failures through CMonitorLicenseMessage. FindCredentials serves the cache before the platform
 * store, and adds to the cache what it takes from the store.
 */
#include "server/MonitorManagerCL.h"

#include <new>
#include <utility>
#include <vector>

#include "foundation/Format.h"
#include "foundation/StatusCodes.h"
#include "platform/CredentialStore.h"
#include "server/ComSetup.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "server/ServerFile.h"

namespace zor {

CMonitorManagerCL::~CMonitorManagerCL() {
  // The proxy is closed before ReleaseProcessResources uninitialises COM.
  CloseServer();
  ReleaseProcessResources();
}

void CMonitorManagerCL::SetResourceModule(std::unique_ptr<platform::ResourceModule> module,
                                          std::uint16_t languageId, int folderNumber) {
  resourceModule_ = std::move(module);
  loadedLanguageId_ = languageId;
  loadedFolderNumber_ = folderNumber;
}

void CMonitorManagerCL::ReleaseProcessResources() {
  UninitialiseCom();
}

String CMonitorManagerCL::ApplicationName() const {
  return Format(u"%s x64", platform::LoadText(resourceModule_.get(), kApplicationNameText));
}

void CMonitorManagerCL::CloseServer() {
  if (!currentServer_) return;
  currentServer_->CloseConnection();
  currentServer_.reset();
}

CMonitorRdsServer* CMonitorManagerCL::NewServer() {
  CloseServer();
  // With nothrow, a failed allocation leaves a null proxy instead of throwing; the old proxy is
  // already closed, so no proxy is current then.
  currentServer_.reset(new (std::nothrow) CMonitorRdsServer(this));
  if (currentServer_) currentServer_->SetUserInteraction(interaction_);
  return currentServer_.get();
}

std::int32_t CMonitorManagerCL::ConnectByName(const String& serverName, void* mainDialog) {
  constexpr std::int32_t kNoProxy = 1944;
  try {
    CMonitorRdsServer* server = NewServer();
    if (server == nullptr) {
      CMonitorLicenseMessage message(resourceModule_.get());
      message.SetUserInteraction(interaction_);
      // The server name fills "%1"; the out-of-memory status is added as the platform error.
      message.ShowMessageWithError(kNoProxy, kStatusOutOfMemory, kCaptionServer, mainDialog,
                                   serverName);
      return kStatusOutOfMemory;
    }
    server->SetMainDialog(mainDialog);
    CServerFile description(serverName);
    description.FindServerFile();
    const std::int32_t result = server->ConnectServerFile(description);
    // kStatusGivenUp is not shown here: PromptCredentials, for one, shows its own message before
    // returning it.
    if (result != 0 && result != kStatusGivenUp) {
      CMonitorLicenseMessage message(resourceModule_.get());
      message.SetUserInteraction(interaction_);
      message.ShowMessage(result, kCaptionServer, mainDialog, serverName);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

bool CMonitorManagerCL::FindCredentials(String& domain, String& user,
                                        platform::SecureString& password, const String& target) {
  // The last matching entry wins, so credentials added later in the process take precedence.
  if (const CZorCredentialData* known = credentials_.FindLast(target)) {
    domain = known->domain;
    user = known->user;
    password = known->password;
    return true;
  }
  std::vector<platform::StoredCredential> stored;
  // A non-zero result from the store means no stored credentials can be used.
  if (platform::SystemCredentialStore().Enumerate(CredentialTargetName(target), stored) != 0) {
    return false;
  }
  for (platform::StoredCredential& entry : stored) {
    // Passwords of any length are taken whole.
    if (entry.type != platform::kGenericCredential || entry.password.Empty()) continue;
    String foundDomain, foundUser;
    // Entries whose user text cannot be split for this target are skipped. The first usable one is
    // cached, so the next call for this target is served by FindLast.
    if (!SplitUserText(entry.userName, target, foundDomain, foundUser)) continue;
    credentials_.Append(CZorCredentialData(foundDomain, foundUser, entry.password, target));
    domain = std::move(foundDomain);
    user = std::move(foundUser);
    // The password is moved out only after the cache entry was built from it.
    password = std::move(entry.password);
    return true;
  }
  return false;
}

}  // namespace zor
