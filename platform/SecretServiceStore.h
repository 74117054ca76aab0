// The credential store of the desktop session: the Secret Service, through libsecret.
#pragma once

#include "platform/CredentialStore.h"

namespace zor::platform {

// Without a reachable Secret Service nothing is saved or found: Write answers ECONNREFUSED and
// Enumerate an empty list with the same error. Locked items are not unlocked (no prompt may
// block a run without a display); they are skipped.
class SecretServiceStore final : public CredentialStore {
 public:
  std::int32_t Write(const StoredCredential& credential) override;
  std::int32_t Enumerate(StringView filter, std::vector<StoredCredential>& out) override;
};

}  // namespace zor::platform
