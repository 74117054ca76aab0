/*
 * A single mutex guards all state, so the test hooks and Activate can be called from any thread.
 * Activate checks in a fixed order: an armed fault first, then the class's generation, the
 * required identity and the interface, and last the factory.
 */
#include "platform/ZorServerHost.h"

#include <algorithm>

namespace zor::platform {

ZorServerHost::ZorServerHost(std::vector<int> generations, Factory factory)
    : generations_(std::move(generations)), factory_(std::move(factory)) {}

void ZorServerHost::RequireIdentity(const AuthIdentity& identity) {
  std::lock_guard lock(mutex_);
  required_ = identity;
}

void ZorServerHost::FailActivations(HRESULT hr, int count) {
  std::lock_guard lock(mutex_);
  fault_ = hr;
  faultCount_ = count;
}

HRESULT ZorServerHost::Activate(const ActivationRequest& request,
                                std::shared_ptr<IZorLicenseServer>* object) {
  if (object == nullptr) return E_POINTER;
  object->reset();
  std::lock_guard lock(mutex_);
  // Every call is counted, including those failed by FailActivations or refused later.
  ++activations_;
  if (request.identity) {
    // Recorded before any check, so a refused activation still shows here; the password is stored
    // empty.
    lastIdentity_ = AuthIdentity(request.identity->user, request.identity->domain, String());
  }
  if (faultCount_ > 0) {
    --faultCount_;
    return fault_;
  }
  const int generation = GenerationOfClass(request.classId);
  if (generation == 0 ||
      std::find(generations_.begin(), generations_.end(), generation) == generations_.end()) {
    return REGDB_E_CLASSNOTREG;
  }
  if (required_) {
    const auto& given = request.identity;
    if (!given || !EqualsNoCase(given->user, required_->user) ||
        !EqualsNoCase(given->domain, required_->domain) || given->password != required_->password) {
      return E_ACCESSDENIED;
    }
  }
  if (request.interfaceId != InterfaceIdOfGeneration(generation) &&
      request.interfaceId != kIidUnknown) {
    return E_NOINTERFACE;
  }
  *object = factory_ ? factory_(generation) : nullptr;
  return *object != nullptr ? S_OK : E_OUTOFMEMORY;
}

int ZorServerHost::ActivationCount() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

std::optional<AuthIdentity> ZorServerHost::LastIdentity() const {
  std::lock_guard lock(mutex_);
  return lastIdentity_;
}

}  // namespace zor::platform
