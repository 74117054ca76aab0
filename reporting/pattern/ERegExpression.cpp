/*
 * Holds a compiled pattern that copies share through its share count, where 0 means this holder is
 * the only owner. Copying adds a share, and Release either deletes the pattern or drops one share.
 * Match first takes a private copy when the pattern is shared, because the search stores its
 * groups in it. Matches searches without changing anything.
 */
#include "reporting/pattern/ERegExpression.h"

#include <new>

namespace zor {

ERegExpression::ERegExpression(const String& pattern, bool caseInsensitive)
    : ERegExpression(pattern.c_str(), caseInsensitive) {}

ERegExpression::ERegExpression(const char16_t* pattern, bool caseInsensitive)
    : caseInsensitive_(caseInsensitive) {
  // If this allocation fails, expression_ stays nullptr and every later Match fails with
  // kERegNullExpression.
  expression_ = new (std::nothrow) ERegExpressionInternal(pattern, caseInsensitive);
}

ERegExpression::ERegExpression(const ERegExpression& other)
    : error_(other.error_),
      expression_(other.expression_),
      caseInsensitive_(other.caseInsensitive_) {
  if (expression_ != nullptr) expression_->AddShare();
}

ERegExpression& ERegExpression::operator=(const ERegExpression& other) {
  if (this == &other) return *this;
  // The share is added before Release, so two holders of the same pattern cannot delete it here: a
  // count of 1 goes to 2, then back to 1.
  if (other.expression_ != nullptr) other.expression_->AddShare();
  Release();
  subject_ = nullptr;
  error_ = other.error_;
  expression_ = other.expression_;
  caseInsensitive_ = other.caseInsensitive_;
  return *this;
}

ERegExpression::~ERegExpression() { Release(); }

void ERegExpression::Release() {
  if (expression_ == nullptr) return;
  // Count 0 means no other holder shares it.
  if (expression_->ShareCount() == 0) {
    delete expression_;
  } else {
    expression_->ReleaseShare();
  }
  expression_ = nullptr;
}

bool ERegExpression::Match(const char16_t* subject) {
  error_.ClearError();
  subject_ = subject;
  if (expression_ == nullptr) {
    error_.SetError(kERegNullExpression);
    return false;
  }
  if (expression_->ShareCount() != 0) {
    ERegExpressionInternal* own = nullptr;
    try {
      // The copy gets its own program buffer, and its must text points into that buffer.
      own = new ERegExpressionInternal(*expression_);
    } catch (const std::bad_alloc&) {
      error_.SetError(kERegOutOfMemory);
      return false;
    }
    // The share is dropped only after the copy exists, so on bad_alloc the holder keeps the shared
    // pattern.
    expression_->ReleaseShare();
    expression_ = own;
  }
  return expression_->Search(subject);
}

bool ERegExpression::Matches(const char16_t* subject) const {
  return expression_ != nullptr && expression_->Matches(subject);
}

}  // namespace zor
