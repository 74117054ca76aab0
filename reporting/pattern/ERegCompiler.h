// The emitting pass: runs the parser again and writes the program into a buffer of the size
// the sizing pass counted.
#pragma once

#include "reporting/pattern/ERegCompilerBase.h"

namespace zor {

class ERegCompiler : public ERegCompilerBase {
 public:
  // Writes from unit 1 of the program; unit 0 belongs to the caller (the magic unit).
  ERegCompiler(char16_t* program, int size);
  ~ERegCompiler() override;

  // Units written, the magic unit included.
  int Size() const { return static_cast<int>(code_ - program_); }
  // Whether a write would have gone past the buffer; nothing past it is written.
  bool Overflowed() const { return overflowed_; }

 protected:
  void EmitUnit(char16_t unit) override;
  char16_t* EmitNode(int opcode) override;
  void InsertNode(int opcode, char16_t* operand) override;
  void LinkTail(char16_t* node, char16_t* target) override;
  void LinkOperandTail(char16_t* node, char16_t* target) override;

 private:
  bool Fits(int units);

  char16_t* program_;
  char16_t* code_;  // next free unit
  char16_t* end_;
  bool overflowed_ = false;
  // Returned once the buffer is full, so the parser can go on without writing.
  char16_t spare_[kERegNodeSize] = {0, 0, 0};
};

}  // namespace zor
