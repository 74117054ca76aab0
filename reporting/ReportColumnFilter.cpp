#include "reporting/ReportColumnFilter.h"

#include "reporting/ReportColumnText.h"

namespace zor {

CReportColumnFilter::CReportColumnFilter(const CReportingCtrl& column)
    : text_(column.text), numeric_(column.numericFilter) {
  // Columns that only know pattern filters use the text as a pattern even when it was given as
  // a number, so the pattern is made whatever the flag says.
  if (!text_.empty()) pattern_ = std::make_shared<const ERegExpression>(text_, true);
}

bool CReportColumnFilter::MatchText(const String& text) const {
  if (text_.empty()) return true;
  if (!pattern_) return false;
  const auto known = answers_.find(StringView(text));
  if (known != answers_.end()) return known->second;
  const bool match = pattern_->Matches(text);
  if (answers_.size() < kAnswersKept) answers_.emplace(text, match);
  return match;
}

bool CReportColumnFilter::MatchValue(std::int32_t value) const {
  return MatchNumber(value, text_);
}

}  // namespace zor
