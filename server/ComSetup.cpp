/*
 * Keeps one process-wide count of runtime initialisations.
 */
#include "server/ComSetup.h"

#include "platform/ComRuntime.h"

namespace zor {
namespace {
int g_uses = 0;
}  // namespace

int InitialiseCom(std::int32_t& hresult) {
  using namespace zor::platform;
  ++g_uses;
  hresult = CoInitializeEx(ApartmentModel::ApartmentThreaded);
  // A thread already in another model stops before security is set.
  if (hresult == RPC_E_CHANGED_MODE) return 1946;
  hresult = CoInitializeSecurity();
  // RPC_E_TOO_LATE, meaning process security was already set, counts as success.
  return hresult == S_OK || hresult == RPC_E_TOO_LATE ? 0 : 1947;
}

void UninitialiseCom() {
  if (g_uses > 0) {
    platform::CoUninitialize();
    --g_uses;
  }
}

int ComUseCount() { return g_uses; }

}  // namespace zor
