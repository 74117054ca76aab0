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
  return pattern_ && pattern_->Matches(text);
}

bool CReportColumnFilter::MatchValue(std::int32_t value) const {
  return MatchNumber(value, text_);
}

}  // namespace zor
