// A compiled pattern: its program, the hints that let a search skip hopeless text, and the
// groups of the last search made through it.
#pragma once

#include <memory>

#include "reporting/pattern/ERegProgramAccessor.h"

namespace zor {

class ERegExpressionInternal : public ERegProgramAccessor {
 public:
  // Compiles the pattern at once; IsCompiled tells whether that worked. With caseInsensitive the
  // pattern is case-folded first (FoldCase).
  ERegExpressionInternal(const char16_t* pattern, bool caseInsensitive);
  ERegExpressionInternal(const String& pattern, bool caseInsensitive)
      : ERegExpressionInternal(pattern.c_str(), caseInsensitive) {}
  // A deep copy of the program and its hints; groups and share count are not copied.
  // May throw std::bad_alloc.
  ERegExpressionInternal(const ERegExpressionInternal& other);
  ERegExpressionInternal& operator=(const ERegExpressionInternal&) = delete;
  ~ERegExpressionInternal() override;

  // Rewrites a pattern so that its letters outside brackets match in either case: each becomes a
  // bracket of its upper and lower case ("ab" gives "[Aa][Bb]"). Brackets are copied unchanged,
  // so their contents keep their case. May throw std::bad_alloc.
  static String FoldCase(const char16_t* pattern);

  // Compiles a pattern into this object's program (sizing pass, then emitting pass). On failure
  // the object has no program and the error of the failure.
  bool Compile(const char16_t* pattern);

  // Searches the subject (NUL-terminated) for the first match and records its groups here.
  bool Search(const char16_t* subject);
  bool Search(const String& subject) { return Search(subject.c_str()); }
  // The same search, leaving this object untouched: a compiled pattern can be shared and matched
  // any number of times. Use ERegExecutor directly to read the groups of such a search.
  bool Matches(const char16_t* subject) const;
  bool Matches(const String& subject) const { return Matches(subject.c_str()); }

  bool IsCompiled() const { return compiled_; }
  // The program (nullptr when compiling failed) and its size in units, magic unit included.
  const char16_t* Program() const { return program_.get(); }
  int ProgramSize() const { return programSize_; }
  // The unit every match begins with; 0 when not known.
  char16_t StartCharacter() const { return startCharacter_; }
  bool IsAnchored() const { return anchored_; }
  // A text every match contains (points into the program); nullptr when not known.
  const char16_t* MustText() const { return mustText_; }
  int MustLength() const { return mustLength_; }

  // After a successful Search: the number of leading groups that have a start, minus 1;
  // -1 after a failed one.
  int LastGroupIndex() const { return lastGroupIndex_; }
  // Group 0 is the whole match, 1 to 9 the parenthesised groups; nullptr when unset.
  const char16_t* GroupStart(int group) const;
  const char16_t* GroupEnd(int group) const;

  // Extra holders of this object (see ERegExpression).
  int ShareCount() const { return shareCount_; }
  void AddShare() { ++shareCount_; }
  void ReleaseShare() { --shareCount_; }

 private:
  bool CompileUnfolded(const char16_t* pattern);
  void FindHints(int flags);

  int programSize_ = 0;
  char16_t startCharacter_ = 0;
  bool anchored_ = false;
  const char16_t* mustText_ = nullptr;
  int mustLength_ = 0;
  std::unique_ptr<char16_t[]> program_;
  bool compiled_ = false;
  int shareCount_ = 0;
  int lastGroupIndex_ = -1;
  const char16_t* groupStarts_[kERegMaxGroups] = {};
  const char16_t* groupEnds_[kERegMaxGroups] = {};
};

}  // namespace zor
