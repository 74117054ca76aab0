// Keeps the last error of a pattern object as a code and its text; nothing is thrown.
#pragma once

#include "foundation/String.h"

namespace zor {

// Codes of the pattern engine. Codes 6 to 9 and 23 have texts but nothing raises them; 15 and
// 20 guard parser states that well-formed parsing never reaches.
enum ERegError : int {
  kERegNullSubject = 1,
  kERegCorruptedExpression = 2,
  kERegBadOpcode = 3,
  kERegCorruptedPointers = 4,
  kERegBadRepeat = 5,
  kERegNullPattern = 10,
  kERegTooBig = 11,
  kERegTooManyGroups = 12,
  kERegUnterminatedGroup = 13,
  kERegUnmatchedGroup = 14,
  kERegJunkOnEnd = 15,
  kERegEmptyRepeatOperand = 16,
  kERegNestedRepeat = 17,
  kERegInvalidRange = 18,
  kERegUnmatchedBracket = 19,
  kERegUnexpectedEnd = 20,
  kERegRepeatFollowsNothing = 21,
  kERegTrailingBackslash = 22,
  kERegNullExpression = 24,
  // The matcher's own bounds: recursion that would overflow the stack, and the optional work limit.
  kERegTooDeep = 25,
  kERegStepLimit = 26,
  kERegOutOfMemory = 27,
};

class ERegErrorHandler {
 public:
  ERegErrorHandler() = default;
  ERegErrorHandler(const ERegErrorHandler&) = default;
  ERegErrorHandler& operator=(const ERegErrorHandler&) = default;
  virtual ~ERegErrorHandler();

  // The text of a code from the engine's table; "Unknown error" for a code not in it.
  static const char16_t* TextOf(int code);

  // The last error: 0 and an empty text when there was none. The texts are static, so recording
  // an error never allocates (it can happen in the middle of a match).
  int ErrorCode() const { return errorCode_; }
  StringView ErrorText() const { return errorText_; }

  void SetError(int code);
  void CopyError(const ERegErrorHandler& other);
  void ClearError();

 private:
  int errorCode_ = 0;
  const char16_t* errorText_ = u"";
};

}  // namespace zor
