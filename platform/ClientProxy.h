// What every client proxy of the component runtime shares, whatever carries its calls: the
// interface it was activated for and its security blanket.
#pragma once

#include <memory>
#include <mutex>

#include "platform/ComponentRuntime.h"

namespace zor::platform {

class ClientProxy : public IZorLicenseServer,
                    public IClientSecurity,
                    public std::enable_shared_from_this<ClientProxy> {
 public:
  // `blanket` is what the activation set up; QueryBlanket answers it until SetBlanket changes it.
  ClientProxy(const Guid& interfaceId, const SecurityBlanket& blanket);

  HRESULT QueryInterface(const Guid& interfaceId,
                         std::shared_ptr<IZorLicenseServer>* object) override;
  HRESULT QueryClientSecurity(std::shared_ptr<IClientSecurity>* security) override;
  HRESULT QueryBlanket(SecurityBlanket* blanket) override;
  HRESULT SetBlanket(const SecurityBlanket& blanket) override;

  const Guid& ActivatedInterface() const { return interfaceId_; }

  // The blanket an activation starts with: the services and levels of `authInfo` where it names
  // them, the authentication level of the channel otherwise.
  static SecurityBlanket InitialBlanket(const AuthInfo* authInfo, bool encryptedChannel);

 private:
  Guid interfaceId_;
  std::mutex mutex_;
  SecurityBlanket blanket_;
};

}  // namespace zor::platform
