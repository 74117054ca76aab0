// The sizing pass: runs the parser over a pattern and counts the units of its program.
#pragma once

#include "reporting/pattern/ERegCompilerBase.h"

namespace zor {

class ERegValidator : public ERegCompilerBase {
 public:
  ERegValidator() = default;
  ~ERegValidator() override;

  // Units counted so far, the magic unit included. Stops growing at kERegMaxProgramSize.
  int Size() const { return size_; }
  bool TooBig() const { return tooBig_; }

 protected:
  void EmitUnit(char16_t unit) override;
  char16_t* EmitNode(int opcode) override;
  void InsertNode(int opcode, char16_t* operand) override;
  void LinkTail(char16_t* node, char16_t* target) override;
  void LinkOperandTail(char16_t* node, char16_t* target) override;

 private:
  void Grow(int units);

  int size_ = 1;
  // Stands for every node: a node without a next link, so chain walks end at once.
  char16_t dummy_[kERegNodeSize] = {0, 0, 0};
};

}  // namespace zor
