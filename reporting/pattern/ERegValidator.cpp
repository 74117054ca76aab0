#include "reporting/pattern/ERegValidator.h"

namespace zor {

ERegValidator::~ERegValidator() = default;

// The count saturates at the limit: a longer program is refused anyway, and a saturated count
// cannot overflow however long the pattern is.
void ERegValidator::Grow(int units) {
  if (tooBig_) return;
  size_ += units;
  if (size_ >= kERegMaxProgramSize) {
    size_ = kERegMaxProgramSize;
    tooBig_ = true;
  }
}

void ERegValidator::EmitUnit(char16_t /*unit*/) { Grow(1); }

char16_t* ERegValidator::EmitNode(int /*opcode*/) {
  Grow(kERegNodeSize);
  return dummy_;
}

void ERegValidator::InsertNode(int /*opcode*/, char16_t* /*operand*/) { Grow(kERegNodeSize); }

void ERegValidator::LinkTail(char16_t* /*node*/, char16_t* /*target*/) {}

void ERegValidator::LinkOperandTail(char16_t* /*node*/, char16_t* /*target*/) {}

}  // namespace zor
