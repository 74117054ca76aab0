// The component runtime's process set-up: apartment initialisation and process-wide security.
#pragma once

#include <cstdint>

namespace zor::platform {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
inline constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }

enum class ApartmentModel { ApartmentThreaded, MultiThreaded };

// S_OK on the first initialisation of the thread, S_FALSE on a repeated one with the same model,
// RPC_E_CHANGED_MODE when the thread was initialised with the other model.
HRESULT CoInitializeEx(ApartmentModel model);
// Process-wide security: S_OK once, RPC_E_TOO_LATE once it is set.
HRESULT CoInitializeSecurity();
void CoUninitialize();

// Test hooks: make the next initialisation calls answer with the given results (S_OK = no fault).
void SetComFaults(HRESULT initialize, HRESULT security);
// How many initialisations are not yet undone.
int ComInitialisationCount();

}  // namespace zor::platform
