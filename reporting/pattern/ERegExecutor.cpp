/*
 * Runs one search of a subject against a compiled program. Search resets the state, checks the
 * subject and the program's magic unit, and rejects early when the must text is absent. It then
 * calls Try at candidate positions, and Try runs MatchNode from the first node after the magic
 * unit. MatchNode walks node chains and recurses at branches, repeats and group nodes, using
 * Repeat and InSet for one-unit operands. input_, depth_, steps_ and aborted_ are shared by all of
 * these, and aborted_ makes a hit bound end the whole search instead of moving to the next
 * position.
 */
#include "reporting/pattern/ERegExecutor.h"

#include <cwctype>

namespace zor {
namespace {

// Underscore or anything iswalnum accepts for the unit widened to wint_t.
bool IsWordUnit(char16_t unit) { return unit == u'_' || std::iswalnum(static_cast<wint_t>(unit)); }

const char16_t* FindUnit(const char16_t* text, char16_t unit) {
  for (; *text != 0; ++text) {
    if (*text == unit) return text;
  }
  return nullptr;
}

// Tries each occurrence of the first unit and compares the rest up to length. For "abc" in "xabc",
// the candidate at index 1 passes all 3 units. The subject's NUL differs from any unit of part, so
// the scan stops there.
bool Contains(const char16_t* text, const char16_t* part, int length) {
  for (const char16_t* at = FindUnit(text, part[0]); at != nullptr;
       at = FindUnit(at + 1, part[0])) {
    int i = 1;
    while (i < length && at[i] == part[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

// Keeps the recursion depth of the matcher on every way out of a call.
class DepthGuard {
 public:
  // Increments on entry and decrements in the destructor, so every return from MatchNode restores
  // the depth.
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

ERegExecutor::ERegExecutor(const ERegExpressionInternal& expression) : expression_(expression) {}

ERegExecutor::~ERegExecutor() = default;

const char16_t* ERegExecutor::GroupStart(int group) const {
  return group >= 0 && group < kERegMaxGroups ? groupStarts_[group] : nullptr;
}

const char16_t* ERegExecutor::GroupEnd(int group) const {
  return group >= 0 && group < kERegMaxGroups ? groupEnds_[group] : nullptr;
}

// Records the code but leaves aborted_ unset, so Search may still try later positions.
bool ERegExecutor::Fail(int code) {
  SetError(code);
  return false;
}

// Also sets aborted_, which every caller checks before trying anything else.
bool ERegExecutor::Abort(int code) {
  aborted_ = true;
  return Fail(code);
}

// Strictly greater, so a limit of 100 allows exactly 100 counted steps.
bool ERegExecutor::OverBudget() { return stepLimit_ != 0 && steps_ > stepLimit_; }

bool ERegExecutor::Search(const char16_t* subject) {
  aborted_ = false;
  depth_ = 0;
  steps_ = 0;
  // Cleared before any check, so after a failed search every group reads nullptr.
  for (int i = 0; i < kERegMaxGroups; ++i) groupStarts_[i] = groupEnds_[i] = nullptr;
  if (subject == nullptr) return Fail(kERegNullSubject);
  const char16_t* program = expression_.Program();
  if (program == nullptr || program[0] != kERegMagic) return Fail(kERegCorruptedExpression);

  const char16_t* must = expression_.MustText();
  // A missing must text fails without setting an error code.
  if (must != nullptr && !Contains(subject, must, expression_.MustLength())) return false;

  begin_ = subject;
  if (expression_.IsAnchored()) return Try(subject);
  const char16_t start = expression_.StartCharacter();
  if (start != 0) {
    for (const char16_t* at = FindUnit(subject, start); at != nullptr;
         at = FindUnit(at + 1, start)) {
      if (Try(at)) return true;
      if (aborted_) return false;
    }
    return false;
  }
  // The loop also tries the position of the terminating NUL, so "x*" matches the empty subject.
  for (const char16_t* at = subject;; ++at) {
    if (Try(at)) return true;
    if (aborted_ || *at == 0) return false;
  }
}

bool ERegExecutor::Try(const char16_t* at) {
  // Cleared on each attempt because a failed attempt can leave groups recorded.
  for (int i = 0; i < kERegMaxGroups; ++i) groupStarts_[i] = groupEnds_[i] = nullptr;
  input_ = at;
  if (!MatchNode(expression_.Program() + 1)) return false;
  groupStarts_[0] = at;
  // input_ is where END was reached, which is the end of the whole match.
  groupEnds_[0] = input_;
  return true;
}

bool ERegExecutor::InSet(const char16_t* set, char16_t unit) {
  const char16_t* member = set;
  while (*member != 0 && *member != unit) ++member;
  // Counts every member passed over, so large sets use the budget in proportion.
  steps_ += static_cast<std::uint64_t>(member - set);
  return *member != 0;
}

// Matches from the node on to the end of the program. Straight chains are followed in a loop;
// the call recurses only where it may have to come back: alternatives, repeats and groups.
bool ERegExecutor::MatchNode(const char16_t* node) {
  // Checked before the guard increments, so depth_ never goes past kMaxDepth.
  if (depth_ >= kMaxDepth) return Abort(kERegTooDeep);
  DepthGuard guard(depth_);

  for (const char16_t* scan = node; scan != nullptr;) {
    ++steps_;
    if (OverBudget()) return Abort(kERegStepLimit);
    // Read before the switch because the BRANCH case may replace it.
    const char16_t* next = Next(scan);
    const int op = Opcode(scan);
    switch (op) {
      case kERegBol:
        if (input_ != begin_) return false;
        break;
      case kERegEol:
        if (*input_ != 0) return false;
        break;
      case kERegWordStart:
        // Needs a word unit here and, unless at the subject's start, a non-word unit before it.
        if (!IsWordUnit(*input_) || (input_ != begin_ && IsWordUnit(input_[-1]))) return false;
        break;
      case kERegWordEnd:
        // Only the current unit is examined.
        if (IsWordUnit(*input_)) return false;
        break;
      case kERegAny:
        if (*input_ == 0) return false;
        ++input_;
        break;
      case kERegExactly: {
        const char16_t* operand = Operand(scan);
        if (*operand != *input_) return false;
        // Stops at the first difference, so never reads past the end of the subject.
        int length = 1;
        for (; operand[length] != 0; ++length) {
          if (input_[length] != operand[length]) return false;
        }
        steps_ += static_cast<std::uint64_t>(length);
        input_ += length;
        break;
      }
      case kERegAnyOf:
        if (*input_ == 0 || !InSet(Operand(scan), *input_)) return false;
        ++input_;
        break;
      case kERegAnyBut:
        if (*input_ == 0 || InSet(Operand(scan), *input_)) return false;
        ++input_;
        break;
      case kERegNothing:
      case kERegBack:
        break;
      case kERegBranch: {
        // A lone alternative continues into its operand in the same loop, with no recursion.
        if (next == nullptr || Opcode(next) != kERegBranch) {
          next = Operand(scan);  // no alternative: no need to come back
          break;
        }
        do {
          const char16_t* save = input_;
          if (MatchNode(Operand(scan))) return true;
          if (aborted_) return false;
          // Each alternative starts again from the same input position.
          input_ = save;
          scan = Next(scan);
        } while (scan != nullptr && Opcode(scan) == kERegBranch);
        return false;
      }
      case kERegStar:
      case kERegPlus: {
        // Only counts whose next unit can begin the rest are worth trying.
        const char16_t nextUnit =
            next != nullptr && Opcode(next) == kERegExactly ? *Operand(next) : char16_t{0};
        const std::ptrdiff_t min = op == kERegStar ? 0 : 1;
        const char16_t* start = input_;
        // Greedy: the longest count first, down to 0 for STAR and 1 for PLUS.
        for (std::ptrdiff_t count = Repeat(Operand(scan)); count >= min; --count) {
          input_ = start + count;
          if (nextUnit == 0 || *input_ == nextUnit) {
            if (MatchNode(next)) return true;
            if (aborted_) return false;
          }
        }
        return false;
      }
      case kERegEnd:
        return true;
      default: {
        // The bounds are strict, so no OPEN or CLOSE node refers to group 0; Try sets group 0.
        if (op > kERegOpen && op < kERegOpen + kERegMaxGroups) {
          // The deepest (last) visit of a group on the successful path wins.
          const char16_t* save = input_;
          // The rest is matched first, and the start is recorded only on the way back from a
          // success.
          if (!MatchNode(next)) return false;
          const char16_t*& start = groupStarts_[op - kERegOpen];
          if (start == nullptr) start = save;
          return true;
        }
        if (op > kERegClose && op < kERegClose + kERegMaxGroups) {
          const char16_t* save = input_;
          if (!MatchNode(next)) return false;
          const char16_t*& end = groupEnds_[op - kERegClose];
          if (end == nullptr) end = save;
          return true;
        }
        // An unknown opcode only fails this attempt, so later positions are still tried.
        return Fail(kERegBadOpcode);
      }
    }
    scan = next;
  }
  // Reached when a chain ends with no END node.
  return Fail(kERegCorruptedPointers);
}

// How many units in a row from the input the one-unit operand of STAR or PLUS matches.
std::ptrdiff_t ERegExecutor::Repeat(const char16_t* node) {
  const char16_t* scan = input_;
  const char16_t* operand = Operand(node);
  switch (Opcode(node)) {
    case kERegAny:
      while (*scan != 0) ++scan;
      break;
    case kERegExactly:
      while (*scan != 0 && *scan == *operand) ++scan;
      break;
    case kERegAnyOf:
      while (*scan != 0 && InSet(operand, *scan)) ++scan;
      break;
    case kERegAnyBut:
      while (*scan != 0 && !InSet(operand, *scan)) ++scan;
      break;
    default:
      // Returning 0 lets STAR try the empty count, while PLUS tries nothing.
      SetError(kERegBadRepeat);
      return 0;
  }
  // The units scanned count toward the step budget once, besides what InSet added.
  steps_ += static_cast<std::uint64_t>(scan - input_);
  return scan - input_;
}

}  // namespace zor
