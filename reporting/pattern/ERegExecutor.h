// One search of a subject with a compiled pattern: a backtracking matcher that tries alternatives
// in order and repeats greedily. It only reads the pattern, so one compiled pattern can serve
// any number of searches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reporting/pattern/ERegExpressionInternal.h"

namespace zor {

class ERegExecutor : public ERegProgramAccessor {
 public:
  // The matcher recurses for alternatives, repeats and groups. A search whose recursion would go
  // deeper than this fails with kERegTooDeep instead of overflowing the stack. A pattern alone
  // never needs this much (at most one level per 6 units of program, under 5500), only long
  // subjects under complex repeats such as (ab)* do. About 2 MB of stack at the most, in builds
  // with sanitizers.
  static constexpr int kMaxDepth = 6000;

  explicit ERegExecutor(const ERegExpressionInternal& expression);
  ~ERegExecutor() override;

  // Bounds the work of each search (nodes visited and units compared, roughly); a search that
  // needs more fails with kERegStepLimit. 0, the default, sets no bound.
  void SetStepLimit(std::uint64_t steps) { stepLimit_ = steps; }

  // Searches the NUL-terminated subject for the first match: at the start only when the pattern
  // is anchored, else at each position in turn (the end included).
  bool Search(const char16_t* subject);

  // The groups of the last successful search; nullptr when unset.
  const char16_t* GroupStart(int group) const;
  const char16_t* GroupEnd(int group) const;

 private:
  bool Fail(int code);
  bool Abort(int code);
  bool Try(const char16_t* at);
  bool MatchNode(const char16_t* node);
  std::ptrdiff_t Repeat(const char16_t* node);
  bool InSet(const char16_t* set, char16_t unit);
  bool OverBudget();

  const ERegExpressionInternal& expression_;
  const char16_t* begin_ = nullptr;  // start of the subject
  const char16_t* input_ = nullptr;  // current position
  const char16_t* groupStarts_[kERegMaxGroups] = {};
  const char16_t* groupEnds_[kERegMaxGroups] = {};
  int depth_ = 0;
  bool aborted_ = false;  // a bound was hit: the whole search fails
  std::uint64_t steps_ = 0;
  std::uint64_t stepLimit_ = 0;
};

}  // namespace zor
