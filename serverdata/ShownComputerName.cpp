/*
 * Keeps the switch's source in one process-wide pointer and cuts a computer name before its first
 * ":!" unless the switch, read at each call, is above 0.
 */
#include "serverdata/ShownComputerName.h"

namespace zor {
namespace {

FullLoginNameSource g_source = nullptr;

}  // namespace

void SetFullLoginNameSource(FullLoginNameSource source) {
  g_source = source;
}

String ShownComputerName(StringView name, std::int32_t fullLoginName) {
  if (fullLoginName > 0) return String(name);
  // With no ":!" find gives npos, and substr then keeps the whole name.
  return String(name.substr(0, name.find(u":!")));
}

String ShownComputerName(StringView name) {
  return ShownComputerName(name, g_source != nullptr ? g_source() : 0);
}

}  // namespace zor
