/*
 * Scans every control once, keeping in order those whose section is this one, and records where
 * the first column of each kind sits for FirstOfKind.
 */
#include "reporting/ReportSectionLayout.h"

namespace zor {

CReportSectionLayout::CReportSectionLayout(const CReportingCtrl& section,
                                           const CReportingCtrlList& columns) {
  first_.fill(-1);
  for (const CReportingCtrl& ctrl : columns) {
    if (ctrl.section != &section) continue;
    CReportLayoutColumn column;
    column.ctrl = &ctrl;
    column.filter = CReportColumnFilter(ctrl);
    column.wideFormat = ToWide(ctrl.format);
    if (ctrl.kind >= 0 && ctrl.kind < kKindCount && first_[ctrl.kind] < 0) {
      // An index rather than a pointer, because later push_backs may move the vector's elements.
      first_[ctrl.kind] = static_cast<int>(columns_.size());
    }
    columns_.push_back(std::move(column));
  }
}

}  // namespace zor
