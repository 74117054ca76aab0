#include "reporting/pattern/ERegExpressionInternal.h"

#include <algorithm>
#include <cwctype>
#include <new>

#include "reporting/pattern/ERegCompiler.h"
#include "reporting/pattern/ERegExecutor.h"
#include "reporting/pattern/ERegValidator.h"

namespace zor {
namespace {

bool IsLetter(char16_t unit) { return std::iswalpha(static_cast<wint_t>(unit)) != 0; }

char16_t CaseOf(char16_t unit, wint_t mapped) {
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

// A letter as a bracket of its cases. A letter that is neither its upper nor its lower case
// (a title-case letter) is kept as a member too, so that it still matches itself.
void AppendFolded(String& out, char16_t letter) {
  const char16_t upper = CaseOf(letter, std::towupper(static_cast<wint_t>(letter)));
  const char16_t lower = CaseOf(letter, std::towlower(static_cast<wint_t>(letter)));
  out += u'[';
  out += upper;
  out += lower;
  if (letter != upper && letter != lower) out += letter;
  out += u']';
}

}  // namespace

ERegExpressionInternal::ERegExpressionInternal(const char16_t* pattern, bool caseInsensitive) {
  try {
    if (caseInsensitive && pattern != nullptr) {
      const String folded = FoldCase(pattern);
      Compile(folded.c_str());
    } else {
      Compile(pattern);
    }
  } catch (const std::bad_alloc&) {
    program_.reset();
    compiled_ = false;
    SetError(kERegOutOfMemory);
  }
}

ERegExpressionInternal::ERegExpressionInternal(const ERegExpressionInternal& other)
    : ERegProgramAccessor(),
      programSize_(other.programSize_),
      startCharacter_(other.startCharacter_),
      anchored_(other.anchored_),
      mustLength_(other.mustLength_),
      compiled_(other.compiled_) {
  if (other.program_ != nullptr) {
    program_ = std::make_unique<char16_t[]>(static_cast<std::size_t>(programSize_));
    std::copy_n(other.program_.get(), programSize_, program_.get());
    if (other.mustText_ != nullptr)
      mustText_ = program_.get() + (other.mustText_ - other.program_.get());
  }
}

ERegExpressionInternal::~ERegExpressionInternal() = default;

String ERegExpressionInternal::FoldCase(const char16_t* pattern) {
  String out;
  if (pattern == nullptr) return out;
  bool inBrackets = false;
  const char16_t* firstMember = nullptr;  // a "]" here is a member, not the end of the set
  for (const char16_t* p = pattern; *p != 0; ++p) {
    const char16_t unit = *p;
    if (inBrackets) {
      out += unit;
      if (unit == u']' && p != firstMember) inBrackets = false;
    } else if (unit == u'[') {
      out += unit;
      inBrackets = true;
      firstMember = p[1] == u'^' ? p + 2 : p + 1;
    } else if (unit == u'\\' && p[1] != 0) {
      // An escaped character is literal: a letter folds like any other, the rest (a "[" too)
      // stays escaped.
      ++p;
      if (IsLetter(*p)) {
        AppendFolded(out, *p);
      } else {
        out += u'\\';
        out += *p;
      }
    } else if (IsLetter(unit)) {
      AppendFolded(out, unit);
    } else {
      out += unit;
    }
  }
  return out;
}

bool ERegExpressionInternal::Compile(const char16_t* pattern) {
  program_.reset();
  programSize_ = 0;
  startCharacter_ = 0;
  anchored_ = false;
  mustText_ = nullptr;
  mustLength_ = 0;
  compiled_ = false;
  if (pattern == nullptr) {
    SetError(kERegNullPattern);
    return false;
  }
  try {
    ERegValidator validator;
    int flags = 0;
    if (!validator.Parse(pattern, &flags)) {
      CopyError(validator);
      return false;
    }
    if (validator.TooBig()) {
      SetError(kERegTooBig);
      return false;
    }
    const int size = validator.Size();
    program_ = std::make_unique<char16_t[]>(static_cast<std::size_t>(size));
    program_[0] = kERegMagic;
    ERegCompiler compiler(program_.get(), size);
    if (!compiler.Parse(pattern, &flags) || compiler.Overflowed() || compiler.Size() != size) {
      // The passes disagree: nothing the parser can do, but never keep such a program.
      program_.reset();
      SetError(kERegBadOpcode);
      return false;
    }
    programSize_ = size;
    FindHints(flags);
  } catch (const std::bad_alloc&) {
    program_.reset();
    SetError(kERegOutOfMemory);
    return false;
  }
  compiled_ = true;
  return true;
}

// With a single top-level alternative, its first node may fix the first unit of every match or
// pin matches to the start; a pattern that starts with a repeat is worth a must text, the
// longest literal on the alternative's main chain.
void ERegExpressionInternal::FindHints(int flags) {
  const char16_t* scan = program_.get() + 1;
  const char16_t* next = Next(scan);
  if (next == nullptr || Opcode(next) != kERegEnd) return;
  scan = Operand(scan);
  if (Opcode(scan) == kERegExactly) {
    startCharacter_ = *Operand(scan);
  } else if (Opcode(scan) == kERegBol) {
    anchored_ = true;
  }
  if ((flags & ERegCompilerBase::kSpStart) == 0) return;
  for (; scan != nullptr; scan = Next(scan)) {
    if (Opcode(scan) != kERegExactly) continue;
    const int length = Length(Operand(scan));
    if (length >= mustLength_) {
      mustText_ = Operand(scan);
      mustLength_ = length;
    }
  }
}

bool ERegExpressionInternal::Search(const char16_t* subject) {
  ERegExecutor executor(*this);
  const bool found = executor.Search(subject);
  if (executor.ErrorCode() != 0) CopyError(executor);
  int leading = 0;
  bool counting = found;
  for (int i = 0; i < kERegMaxGroups; ++i) {
    groupStarts_[i] = executor.GroupStart(i);
    groupEnds_[i] = executor.GroupEnd(i);
    if (counting && groupStarts_[i] != nullptr) {
      ++leading;
    } else {
      counting = false;
    }
  }
  lastGroupIndex_ = leading - 1;
  return found;
}

bool ERegExpressionInternal::Matches(const char16_t* subject) const {
  ERegExecutor executor(*this);
  return executor.Search(subject);
}

const char16_t* ERegExpressionInternal::GroupStart(int group) const {
  return group >= 0 && group < kERegMaxGroups ? groupStarts_[group] : nullptr;
}

const char16_t* ERegExpressionInternal::GroupEnd(int group) const {
  return group >= 0 && group < kERegMaxGroups ? groupEnds_[group] : nullptr;
}

}  // namespace zor
