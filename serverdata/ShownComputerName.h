// Computer names as the monitor shows them: cut before ":!" unless the full-login-name switch
// keeps them whole.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

// The switch's value for this process; above 0 keeps names whole.
using FullLoginNameSource = std::int32_t (*)();

// Installs where the switch is read (the settings); nullptr: no switch, names are cut.
void SetFullLoginNameSource(FullLoginNameSource source);

String ShownComputerName(StringView name, std::int32_t fullLoginName);
// With the switch of the installed source.
String ShownComputerName(StringView name);

}  // namespace zor
