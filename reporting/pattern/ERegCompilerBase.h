// The pattern parser, shared by the sizing pass and the emitting pass.
//
// Recursive descent over a NUL-terminated pattern. Everything the parser writes goes through the
// emitting operations, which the sizing pass (ERegValidator) only counts and the emitting pass
// (ERegCompiler) carries out, so both passes walk the pattern in exactly the same way.
#pragma once

#include "reporting/pattern/ERegProgramAccessor.h"

namespace zor {

class ERegCompilerBase : public ERegProgramAccessor {
 public:
  // Parse flags of a piece of pattern.
  enum Flags : int {
    kHasWidth = 1,  // never matches the empty string
    kSimple = 2,    // one unit wide, usable as the operand of STAR and PLUS
    kSpStart = 4,   // starts with a repeat (worth looking for a must text)
  };

  ~ERegCompilerBase() override;

  // Parses the whole pattern. On success returns true with the flags of the pattern; on a parse
  // error records its code and returns false.
  bool Parse(const char16_t* pattern, int* flags);

 protected:
  ERegCompilerBase() = default;

  virtual void EmitUnit(char16_t unit) = 0;
  // Appends a node with no next link and returns it.
  virtual char16_t* EmitNode(int opcode) = 0;
  // Puts a node in front of the operand that starts at the given position.
  virtual void InsertNode(int opcode, char16_t* operand) = 0;
  // Links the last node of the chain that starts at the node to the target.
  virtual void LinkTail(char16_t* node, char16_t* target) = 0;
  // LinkTail on the operand of a BRANCH node; nothing for other nodes.
  virtual void LinkOperandTail(char16_t* node, char16_t* target) = 0;

  // Set by the sizing pass once the program is known to be too big: ranges stop expanding then,
  // so a huge pattern cannot keep the parser busy for long.
  bool tooBig_ = false;

 private:
  char16_t* ParseExpression(bool paren, int* flags);
  char16_t* ParseBranch(int* flags);
  char16_t* ParsePiece(int* flags);
  char16_t* ParseAtom(int* flags);
  char16_t* ParseBracket(int* flags);
  char16_t* ParseLiteralRun(int* flags);
  char16_t* Fail(int code);

  const char16_t* parse_ = nullptr;  // current position in the pattern
  int nextGroup_ = 1;
};

}  // namespace zor
