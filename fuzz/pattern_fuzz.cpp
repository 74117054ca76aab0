// Compiles arbitrary patterns and searches a subject with them.
// Input: one byte of options (bit 0: case-insensitive), then UTF-16LE units: the pattern up to
// the first 0 unit, the subject after it.
#include <cstddef>
#include <cstdint>

#include "foundation/String.h"
#include "reporting/pattern/ERegExecutor.h"
#include "reporting/pattern/ERegExpression.h"
#include "reporting/pattern/ERegExpressionInternal.h"

namespace {

// Backtracking is exponential in the worst case by design; the bound keeps each input short.
constexpr std::uint64_t kStepLimit = 2'000'000;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckGroups(const zor::ERegExecutor& executor, const zor::String& subject) {
  const char16_t* begin = subject.c_str();
  const char16_t* end = begin + subject.size();
  Check(executor.GroupStart(0) != nullptr && executor.GroupEnd(0) != nullptr);
  for (int i = 0; i < zor::kERegMaxGroups; ++i) {
    const char16_t* start = executor.GroupStart(i);
    const char16_t* stop = executor.GroupEnd(i);
    Check((start == nullptr) == (stop == nullptr));
    if (start != nullptr) Check(begin <= start && start <= stop && stop <= end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool caseInsensitive = (data[0] & 1) != 0;
  zor::String pattern;
  zor::String subject;
  bool inSubject = false;
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (!inSubject && unit == 0) {
      inSubject = true;
    } else {
      (inSubject ? subject : pattern) += unit;
    }
  }

  const zor::ERegExpressionInternal expr(pattern, caseInsensitive);
  if (!expr.IsCompiled()) {
    Check(expr.Program() == nullptr && expr.ErrorCode() != 0);
    zor::ERegExecutor executor(expr);
    Check(!executor.Search(subject.c_str()));
    return 0;
  }
  Check(expr.Program()[0] == zor::kERegMagic && expr.ProgramSize() < zor::kERegMaxProgramSize);

  zor::ERegExecutor executor(expr);
  executor.SetStepLimit(kStepLimit);
  const bool found = executor.Search(subject.c_str());
  if (found) CheckGroups(executor, subject);

  // A copy of the program searches alike.
  const zor::ERegExpressionInternal copy(expr);
  zor::ERegExecutor again(copy);
  again.SetStepLimit(kStepLimit);
  Check(again.Search(subject.c_str()) == found);
  if (found) {
    Check(again.GroupStart(0) == executor.GroupStart(0));
    Check(again.GroupEnd(0) == executor.GroupEnd(0));
  }

  // Holders share and release the compiled pattern.
  zor::ERegExpression holder(pattern, caseInsensitive);
  zor::ERegExpression other(holder);
  other = holder;  // already shared: still one extra holder
  Check(holder.Expression() != nullptr && holder.Expression()->ShareCount() == 1);
  return 0;
}
