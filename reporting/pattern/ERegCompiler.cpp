/*
 * Writes the compiled program into the caller's buffer and checks every write against its end. A
 * count mismatch sets overflowed_ and stops all writing: EmitNode then returns the spare node, and
 * the linking methods do nothing, so the parse can finish safely.
 */
#include "reporting/pattern/ERegCompiler.h"

#include <algorithm>

namespace zor {

ERegCompiler::ERegCompiler(char16_t* program, int size)
    : program_(program), code_(program + 1), end_(program + size) {}

ERegCompiler::~ERegCompiler() = default;

// The sizing pass counted exactly what this pass writes; the check only keeps a mismatch from
// writing past the buffer.
bool ERegCompiler::Fits(int units) {
  if (overflowed_ || end_ - code_ < units) {
    overflowed_ = true;
    return false;
  }
  return true;
}

void ERegCompiler::EmitUnit(char16_t unit) {
  if (!Fits(1)) return;
  *code_++ = unit;
}

char16_t* ERegCompiler::EmitNode(int opcode) {
  if (!Fits(kERegNodeSize)) return spare_;
  char16_t* node = code_;
  node[0] = static_cast<char16_t>(opcode);
  node[1] = 0;
  node[2] = 0;
  code_ += kERegNodeSize;
  return node;
}

void ERegCompiler::InsertNode(int opcode, char16_t* operand) {
  // The node is inserted at operand by shifting operand up to code_ right by three units; an
  // operand outside the written code counts as overflow.
  if (operand < program_ + 1 || operand > code_ || !Fits(kERegNodeSize)) {
    overflowed_ = true;
    return;
  }
  std::copy_backward(operand, code_, code_ + kERegNodeSize);
  code_ += kERegNodeSize;
  operand[0] = static_cast<char16_t>(opcode);
  operand[1] = 0;
  operand[2] = 0;
}

void ERegCompiler::LinkTail(char16_t* node, char16_t* target) {
  if (overflowed_) return;
  char16_t* last = node;
  for (char16_t* next = Next(last); next != nullptr; next = Next(last)) last = next;
  // A BACK node's offset points backward, so it is stored as last minus target; every other offset
  // points forward.
  const auto offset = Opcode(last) == kERegBack ? last - target : target - last;
  last[1] = static_cast<char16_t>(offset);
}

void ERegCompiler::LinkOperandTail(char16_t* node, char16_t* target) {
  if (overflowed_ || Opcode(node) != kERegBranch) return;
  LinkTail(Operand(node), target);
}

}  // namespace zor
