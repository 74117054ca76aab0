// A server computer's activation service for the ZOR server classes: which generations it offers,
// whose identity it accepts, and the objects it makes. zor-simulator serves one over gRPC; tests
// put one in the in-process host table.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ComponentRuntime.h"

namespace zor::platform {

class ZorServerHost final : public IComponentHost {
 public:
  using Factory = std::function<std::shared_ptr<IZorLicenseServer>(int generation)>;

  // Offers the generations in `generations` (1 to 3), making their objects with `factory`.
  ZorServerHost(std::vector<int> generations, Factory factory);

  // Only this identity may activate (user and domain ignoring case, the password exactly);
  // others, and activations without an identity, are refused with E_ACCESSDENIED.
  void RequireIdentity(const AuthIdentity& identity);
  // Makes the next `count` activations fail with `hr` before anything else is checked.
  void FailActivations(HRESULT hr, int count = 1);

  // Class not offered: REGDB_E_CLASSNOTREG; identity refused: E_ACCESSDENIED; the class's
  // interface (or kIidUnknown) not asked for: E_NOINTERFACE.
  HRESULT Activate(const ActivationRequest& request,
                   std::shared_ptr<IZorLicenseServer>* object) override;

  int ActivationCount() const;
  // The identity of the last activation that gave one, without its password.
  std::optional<AuthIdentity> LastIdentity() const;

 private:
  mutable std::mutex mutex_;
  std::vector<int> generations_;
  Factory factory_;
  std::optional<AuthIdentity> required_;
  HRESULT fault_ = S_OK;
  int faultCount_ = 0;
  int activations_ = 0;
  std::optional<AuthIdentity> lastIdentity_;
};

}  // namespace zor::platform
