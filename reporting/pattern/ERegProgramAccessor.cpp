/*
 * Walks the node chains of a compiled program: Next follows a node's offset unit, backwards for
 * BACK nodes, and Length counts units up to a terminating 0.
 */
#include "reporting/pattern/ERegProgramAccessor.h"

namespace zor {

const char16_t* ERegProgramAccessor::Next(const char16_t* node) {
  const int offset = node[1];
  if (offset == 0) return nullptr;
  return Opcode(node) == kERegBack ? node - offset : node + offset;
}

char16_t* ERegProgramAccessor::Next(char16_t* node) {
  return const_cast<char16_t*>(Next(static_cast<const char16_t*>(node)));
}

int ERegProgramAccessor::Length(const char16_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace zor
