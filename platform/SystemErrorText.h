// The text of a platform error, as messages show it beside the error's number.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor::platform {

// A negative error is an HRESULT: the texts of the results the component runtime answers with,
// and for 0x8007xxxx results (a system error wrapped into a result) the text of that system error
// of the platform the servers run on. Any other error is an errno value of this host.
// Empty when there is no text for it.
String SystemErrorText(std::int32_t error);

// The texts of the server platform's system errors that wrapped results carry (low 16 bits of
// 0x8007xxxx); empty for one not known.
String Win32ErrorText(std::uint32_t error);

}  // namespace zor::platform
