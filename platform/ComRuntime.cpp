/*
 * Models the runtime's process set-up with module-level state. CoInitializeEx counts
 * initialisations and pins the apartment model while any is open, CoInitializeSecurity succeeds
 * once in each such span, and CoUninitialize resets security when the count returns to zero.
 */
#include "platform/ComRuntime.h"

namespace zor::platform {
namespace {

// One thread uses the runtime, as the program has only one.
int g_count = 0;
ApartmentModel g_model = ApartmentModel::ApartmentThreaded;
bool g_security_set = false;
HRESULT g_fault_initialize = S_OK;
HRESULT g_fault_security = S_OK;

}  // namespace

HRESULT CoInitializeEx(ApartmentModel model) {
  // A fault stays in force until SetComFaults sets S_OK again, and it takes no count.
  if (g_fault_initialize != S_OK) return g_fault_initialize;
  if (g_count > 0 && model != g_model) return RPC_E_CHANGED_MODE;
  g_model = model;
  return g_count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitializeSecurity() {
  if (g_fault_security != S_OK) return g_fault_security;
  if (g_security_set) return RPC_E_TOO_LATE;
  g_security_set = true;
  return S_OK;
}

void CoUninitialize() {
  // Extra calls never push the count below zero.
  if (g_count > 0 && --g_count == 0) g_security_set = false;
}

void SetComFaults(HRESULT initialize, HRESULT security) {
  g_fault_initialize = initialize;
  g_fault_security = security;
}

int ComInitialisationCount() {
  return g_count;
}

}  // namespace zor::platform
