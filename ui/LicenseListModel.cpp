/*
 * Keeps the License page's rows in a vector of LicenseItem and answers the TreeListModel base's
 * questions (count, text, image, order) from it. Sorting arrives as a permutation that rebuilds
 * the vector in the new order.
 */
#include "ui/LicenseListModel.h"

#include "ui/QtText.h"
#include "ui/logic/LicenseRows.h"
#include "ui/logic/ListSorting.h"
#include "ui/logic/RowTexts.h"

namespace zor::ui {

const LicenseItem* LicenseListModel::Row(int row) const {
  // Out-of-range rows give null, and Compare passes that on to CompareLicenseItems.
  return row >= 0 && row < RecordCount() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

void LicenseListModel::Reset(std::vector<LicenseItem> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void LicenseListModel::Update(const std::vector<LicenseItem>& fresh) {
  // The values change in place and are announced through RowsUpdated instead of a model reset.
  UpdateLicenseRows(rows_, fresh);
  RowsUpdated();
}

QString LicenseListModel::Text(int row, int column) const {
  const LicenseItem& item = rows_[static_cast<std::size_t>(row)];
  // Column 0 is the item's name; the other columns come from LicenseColumnText with the module's
  // texts.
  return column == 0 ? ToQ(item.name) : ToQ(LicenseColumnText(item, column, texts_));
}

int LicenseListModel::Image(int row) const {
  return LicenseRowImage(rows_[static_cast<std::size_t>(row)]);
}

int LicenseListModel::Compare(int rowA, int rowB, const SortState& state) const {
  return CompareLicenseItems(Row(rowA), Row(rowB), state);
}

void LicenseListModel::Permute(const std::vector<int>& newOrder) {
  std::vector<LicenseItem> sorted;
  sorted.reserve(rows_.size());
  // newOrder[i] is the old index of the row that goes to position i. For example, {2,0,1} puts old
  // row 2 first. newOrder must name each old row once.
  for (int old : newOrder) sorted.push_back(std::move(rows_[static_cast<std::size_t>(old)]));
  rows_ = std::move(sorted);
}

}  // namespace zor::ui
