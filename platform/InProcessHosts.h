// The in-process "network": server computers by name, served from this process. Activation looks
// here before it goes to the remote activator, so tests run the proxy against scripted servers
// without sockets.
#pragma once

#include <memory>

#include "foundation/String.h"
#include "platform/ComponentRuntime.h"

namespace zor::platform {

class InProcessHosts {
 public:
  // Serves `address` (ServerInfo::name, compared ignoring case) from `host`, replacing any host
  // that served it before; objects of the replaced host behave as after Unregister.
  static void Register(StringView address, std::shared_ptr<IComponentHost> host);
  // Takes the host off the network: new activations find no host, and the proxies of objects it
  // made answer HR_RPC_SERVER_UNAVAILABLE from then on, as after a crash of the server.
  static void Unregister(StringView address);
  static void Clear();
  // The host serving `address`, or nullptr.
  static std::shared_ptr<IComponentHost> Find(StringView address);
  // Activates on a host of the table and wraps the object in a client proxy that follows the
  // host's registration. The identity goes to the host as given: there is no wire to protect.
  // HR_RPC_SERVER_UNAVAILABLE when nothing serves `address`.
  static HRESULT Activate(StringView address, const AuthInfo* authInfo, const Guid& classId,
                          const Guid& interfaceId, std::shared_ptr<IZorLicenseServer>* object);
};

// Registers a host for its own lifetime; for tests.
class ScopedInProcessHost {
 public:
  ScopedInProcessHost(StringView address, std::shared_ptr<IComponentHost> host);
  ~ScopedInProcessHost();
  ScopedInProcessHost(const ScopedInProcessHost&) = delete;
  ScopedInProcessHost& operator=(const ScopedInProcessHost&) = delete;

 private:
  String address_;
};

}  // namespace zor::platform
