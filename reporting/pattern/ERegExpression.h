// The holder the report engine uses: a compiled pattern, shared between copies until one of them
// matches (copy on write), and the subject and error of its last match.
#pragma once

#include "reporting/pattern/ERegExpressionInternal.h"

namespace zor {

class ERegExpression {
 public:
  // Compiles the pattern at once; a malformed pattern leaves an expression that matches nothing.
  ERegExpression(const String& pattern, bool caseInsensitive);
  ERegExpression(const char16_t* pattern, bool caseInsensitive);
  // Copies share the compiled pattern.
  ERegExpression(const ERegExpression& other);
  ERegExpression& operator=(const ERegExpression& other);
  ~ERegExpression();

  // Searches the NUL-terminated subject and records it. A holder that shares its expression
  // first takes a private copy of it, as the search records its groups there.
  bool Match(const char16_t* subject);
  bool Match(const String& subject) { return Match(subject.c_str()); }
  // The same search without recording anything; usable on a const holder any number of times.
  bool Matches(const char16_t* subject) const;
  bool Matches(const String& subject) const { return Matches(subject.c_str()); }

  // The error of the last Match of this holder (not of the expression: see Expression()).
  StringView ErrorText() const { return error_.ErrorText(); }
  int ErrorCode() const { return error_.ErrorCode(); }
  const char16_t* Subject() const { return subject_; }
  bool IsCaseInsensitive() const { return caseInsensitive_; }
  // The compiled pattern; nullptr only when it could not be made.
  const ERegExpressionInternal* Expression() const { return expression_; }

 private:
  void Release();

  const char16_t* subject_ = nullptr;
  ERegErrorHandler error_;
  ERegExpressionInternal* expression_ = nullptr;
  bool caseInsensitive_ = false;
};

}  // namespace zor
