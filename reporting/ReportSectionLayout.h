// The columns of one report section as writing uses them, prepared once per report: each with
// its compiled filter and its format, and the first column of every kind.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "reporting/ReportColumnFilter.h"
#include "reporting/ReportPairMemo.h"
#include "reporting/ReportingCtrl.h"

namespace zor {

struct CReportLayoutColumn {
  const CReportingCtrl* ctrl = nullptr;
  CReportColumnFilter filter;
  std::wstring wideFormat;  // the format for the time formatting
  // The filter's answers by name and domain, for the columns whose cell is made of them.
  mutable CReportPairMemo answers;
};

class CReportSectionLayout {
 public:
  static constexpr int kKindCount = 26;

  // The columns of `columns` that belong to `section`, in order. May throw std::bad_alloc.
  CReportSectionLayout(const CReportingCtrl& section, const CReportingCtrlList& columns);

  const std::vector<CReportLayoutColumn>& Columns() const { return columns_; }
  // The first column of a kind; nullptr when the section has none.
  const CReportLayoutColumn* FirstOfKind(int kind) const {
    return kind >= 0 && kind < kKindCount && first_[kind] >= 0 ? &columns_[first_[kind]] : nullptr;
  }

 private:
  std::vector<CReportLayoutColumn> columns_;
  std::array<int, kKindCount> first_;
};

}  // namespace zor
