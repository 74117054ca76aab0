// Process-wide component runtime set-up, shared by start-up and the server manager.
#pragma once

#include <cstdint>

namespace zor {

// Initialises the runtime apartment-threaded with process security. 0 on success, 1946 when the
// thread already runs another model, 1947 when the security cannot be set; the platform result
// goes to hresult. Every call counts one use, also a failing one.
int InitialiseCom(std::int32_t& hresult);
// Undoes one InitialiseCom; does nothing once every use is undone.
void UninitialiseCom();
// Uses not yet undone.
int ComUseCount();

}  // namespace zor
