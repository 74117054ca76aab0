/*
 * Builds one line's text cell by cell with separators, noting each slot as a position in that
 * text; Render then splices the current slot values in at those positions.
 */
#include "reporting/ReportLine.h"

namespace zor {

void CReportLine::Clear() {
  empty_ = true;
  text_.clear();
  slots_.clear();
}

void CReportLine::Separate() {
  if (!empty_) text_.push_back(separator_);
  empty_ = false;
}

void CReportLine::AddCell(StringView text) {
  Separate();
  text_.append(text);
}

void CReportLine::AddSlot(Slot slot) {
  Separate();
  slots_.emplace_back(text_.size(), slot);
}

void CReportLine::SetAllValues(StringView value) {
  for (String& v : values_) v.assign(value);
}

void CReportLine::Render(String& out) const {
  out.clear();
  std::size_t done = 0;
  // Positions rise in the order slots were added, so the text up to each position is copied before
  // that slot's value.
  for (const auto& [at, slot] : slots_) {
    out.append(text_, done, at - done);
    out.append(values_[slot]);
    done = at;
  }
  out.append(text_, done, String::npos);
}

}  // namespace zor
