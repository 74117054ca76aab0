// The credential store of the desktop session: the Secret Service, through libsecret.
#pragma once

#include "platform/CredentialStore.h"

namespace zor::platform {

// Without a reachable Secret Service nothing is saved or found: Write answers ECONNREFUSED and
// Enumerate an empty list with the same error. A keyring that is not there or stays locked (the
// service's own prompt to create or unlock it was dismissed) fails a write with ECANCELED.
// Locked items are not unlocked when searching (no prompt may block a run without a display);
// they are skipped.
class SecretServiceStore final : public CredentialStore {
 public:
  std::int32_t Write(const StoredCredential& credential) override;
  std::int32_t Enumerate(StringView filter, std::vector<StoredCredential>& out) override;
};

// The host error for a failure the Secret Service's library reported in this error domain (a
// GQuark) with this code: ECONNREFUSED and ECANCELED as above, EACCES when the bus refuses the
// program, EIO for anything else.
std::int32_t SecretServiceError(std::uint32_t domain, int code);

}  // namespace zor::platform
