/*
 * Keeps a process-wide table of named component hosts under one mutex and activates objects on
 * them through a proxy instead of a network. Each registration carries a shared alive flag;
 * Activate copies the host and the flag under the lock, asks the host for the object outside it,
 * and wraps the object in an InProcessProxy holding the same flag. Register over an existing name,
 * Unregister and Clear turn the flag off, after which every proxy tied to it answers
 * HR_RPC_SERVER_UNAVAILABLE, though it still holds its target object through its shared_ptr.
 */
#include "platform/InProcessHosts.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ClientProxy.h"

namespace zor::platform {
namespace {

// The flag is shared rather than a plain bool so it outlives the table entry: proxies keep reading
// it after erase removes the registration.
struct Registration {
  String address;
  std::shared_ptr<IComponentHost> host;
  // Cleared when the registration ends; the proxies of its objects watch it.
  std::shared_ptr<std::atomic<bool>> alive;
};

std::mutex g_mutex;
std::vector<Registration> g_hosts;

// Caller holds g_mutex. A linear, case-insensitive scan; the iterator is good only until the
// vector changes, so each caller uses it under the same lock.
std::vector<Registration>::iterator FindLocked(StringView address) {
  for (auto it = g_hosts.begin(); it != g_hosts.end(); ++it) {
    if (EqualsNoCase(it->address, address)) return it;
  }
  return g_hosts.end();
}

// Forwards to the host's object while its host is registered. The callee sees only the part of
// the caller's buffer it may touch, so a faulty server object cannot write past it.
class InProcessProxy final : public ClientProxy {
 public:
  InProcessProxy(std::shared_ptr<IZorLicenseServer> target,
                 std::shared_ptr<std::atomic<bool>> alive, const Guid& interfaceId,
                 const SecurityBlanket& blanket)
      : ClientProxy(interfaceId, blanket), target_(std::move(target)), alive_(std::move(alive)) {}

  HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                std::string_view userName, std::string_view domainName,
                std::string_view applicationName, std::string_view applicationVersion,
                std::uint32_t* sessionId, std::int32_t* status) override {
    // Null out-pointers are refused before the alive check, so E_POINTER wins even against a gone
    // host.
    if (sessionId == nullptr || status == nullptr) return E_POINTER;
    return Guarded([&] {
      return target_->LogOn(clientKind, clientIdentity, userName, domainName, applicationName,
                            applicationVersion, sessionId, status);
    });
  }

  HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                     std::string_view applicationName, std::string_view applicationVersion,
                     std::uint32_t* sessionId, std::int32_t* status) override {
    if (sessionId == nullptr || status == nullptr) return E_POINTER;
    return Guarded([&] {
      return target_->LogOnGen12(clientIdentity, userName, applicationName, applicationVersion,
                                 sessionId, status);
    });
  }

  HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status) override {
    if (status == nullptr) return E_POINTER;
    return Guarded([&] { return target_->LogOff(sessionId, status); });
  }

  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    if (value == nullptr || size == nullptr || status == nullptr) return E_POINTER;
    // *size is read before the call and cut to the real span: a size of 100 over a 64-byte buffer
    // offers 64 bytes. The callee may rewrite *size afterwards.
    const auto offered = std::min<std::size_t>(*size, buffer.size());
    return Guarded([&] {
      return target_->Call(sessionId, operation, parameter1, parameter2, value,
                           buffer.first(offered), size, status);
    });
  }

  HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t reserved,
                   std::int32_t* status) override {
    if (value == nullptr || status == nullptr) return E_POINTER;
    return Guarded([&] {
      // There is no size argument here, so the span goes through as the caller passed it.
      return target_->CallGen1(sessionId, operation, parameter1, value, buffer, reserved, status);
    });
  }

  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    if (version == nullptr || status == nullptr) return E_POINTER;
    return Guarded([&] { return target_->GetVersion(version, status); });
  }

 private:
  // A gone host answers as an unreachable one; a throwing object fails its call, as a server
  // fault would, and its exception stays here.
  template <typename F>
  HRESULT Guarded(F call) {
    // The flag is checked once per call; a call already inside the object when its host goes away
    // runs to its end.
    if (!alive_->load()) return HR_RPC_SERVER_UNAVAILABLE;
    try {
      return call();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  std::shared_ptr<IZorLicenseServer> target_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace

void InProcessHosts::Register(StringView address, std::shared_ptr<IComponentHost> host) {
  // Made before taking the lock, so the allocation does not run while the table is locked.
  auto alive = std::make_shared<std::atomic<bool>>(true);
  std::lock_guard lock(g_mutex);
  auto it = FindLocked(address);
  if (it != g_hosts.end()) {
    // Replacing ends the old flag and installs a new one: proxies from the old host go dead,
    // proxies from later activations watch the new flag. The entry keeps the spelling of its first
    // registration.
    it->alive->store(false);
    it->host = std::move(host);
    it->alive = std::move(alive);
    return;
  }
  g_hosts.push_back({String(address), std::move(host), std::move(alive)});
}

void InProcessHosts::Unregister(StringView address) {
  std::lock_guard lock(g_mutex);
  auto it = FindLocked(address);
  // Unknown addresses are ignored.
  if (it == g_hosts.end()) return;
  it->alive->store(false);
  g_hosts.erase(it);
}

void InProcessHosts::Clear() {
  std::lock_guard lock(g_mutex);
  for (auto& registration : g_hosts) registration.alive->store(false);
  g_hosts.clear();
}

std::shared_ptr<IComponentHost> InProcessHosts::Find(StringView address) {
  std::lock_guard lock(g_mutex);
  auto it = FindLocked(address);
  return it != g_hosts.end() ? it->host : nullptr;
}

HRESULT InProcessHosts::Activate(StringView address, const AuthInfo* authInfo, const Guid& classId,
                                 const Guid& interfaceId,
                                 std::shared_ptr<IZorLicenseServer>* object) {
  if (object == nullptr) return E_POINTER;
  // Cleared first, so every failing return below leaves the caller with nullptr.
  object->reset();
  std::shared_ptr<IComponentHost> host;
  std::shared_ptr<std::atomic<bool>> alive;
  {
    std::lock_guard lock(g_mutex);
    auto it = FindLocked(address);
    if (it == g_hosts.end()) return HR_RPC_SERVER_UNAVAILABLE;
    host = it->host;
    alive = it->alive;
  }
  // The lock is released before the host runs, so a host that calls back into InProcessHosts
  // cannot block on the non-recursive mutex.
  try {
    ActivationRequest request;
    request.classId = classId;
    request.interfaceId = interfaceId;
    if (authInfo != nullptr) request.identity = authInfo->identity;
    request.protectedChannel = true;
    std::shared_ptr<IZorLicenseServer> target;
    const HRESULT hr = host->Activate(request, &target);
    // A failing code from the host goes back unchanged; a success with no object is E_UNEXPECTED,
    // and any success code is returned as the host gave it.
    if (!Succeeded(hr)) return hr;
    if (target == nullptr) return E_UNEXPECTED;
    *object = std::make_shared<InProcessProxy>(std::move(target), std::move(alive), interfaceId,
                                               ClientProxy::InitialBlanket(authInfo, false));
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

ScopedInProcessHost::ScopedInProcessHost(StringView address, std::shared_ptr<IComponentHost> host)
    : address_(address) {
  InProcessHosts::Register(address_, std::move(host));
}

ScopedInProcessHost::~ScopedInProcessHost() {
  // Removes whatever is registered under the address now, which is a later host if one replaced
  // this one meanwhile.
  InProcessHosts::Unregister(address_);
}

}  // namespace zor::platform
