// The layout of a compiled pattern and read access to its nodes.
//
// A program is an array of 16-bit units: unit 0 holds kERegMagic, nodes follow from unit 1. A node
// is three units (opcode, offset to the next node, 0); EXACTLY, ANYOF and ANYBUT are followed by a
// NUL-terminated operand string. The operand of BRANCH, STAR and PLUS is the node right behind.
#pragma once

#include "reporting/pattern/ERegErrorHandler.h"

namespace zor {

constexpr char16_t kERegMagic = 0xFF9C;
constexpr int kERegNodeSize = 3;
// Programs of this many units or more are refused, so every offset fits in a unit.
constexpr int kERegMaxProgramSize = 0x7FFF;

enum ERegOpcode : int {
  kERegEnd = 0,
  kERegBol = 1,
  kERegEol = 2,
  kERegAny = 3,
  kERegAnyOf = 4,
  kERegAnyBut = 5,
  kERegBranch = 6,
  kERegBack = 7,
  kERegExactly = 8,
  kERegNothing = 9,
  kERegStar = 10,
  kERegPlus = 11,
  kERegWordStart = 12,
  kERegWordEnd = 13,
  kERegOpen = 20,   // OPEN n is kERegOpen + n, n from 1 to 9
  kERegClose = 30,  // CLOSE n is kERegClose + n
};

constexpr int kERegMaxGroups = 10;  // group 0 is the whole match

class ERegProgramAccessor : public ERegErrorHandler {
 public:
  static int Opcode(const char16_t* node) { return node[0]; }
  static const char16_t* Operand(const char16_t* node) { return node + kERegNodeSize; }
  static char16_t* Operand(char16_t* node) { return node + kERegNodeSize; }
  // The next node of the chain, or nullptr at its end. BACK links point backwards.
  static const char16_t* Next(const char16_t* node);
  static char16_t* Next(char16_t* node);
  // Whether a node carries an operand string (the units after it up to and with the 0).
  static bool HasStringOperand(int opcode) {
    return opcode == kERegExactly || opcode == kERegAnyOf || opcode == kERegAnyBut;
  }
  // Length of a NUL-terminated run of units.
  static int Length(const char16_t* text);
};

}  // namespace zor
