/*
 * Keeps the connection records in row order and answers the base model from them. The first column
 * shows the computer name, the other columns take the shared column texts with the date format,
 * the icon follows the record's kind, and sorting compares whole records.
 */
#include "ui/UserListModel.h"

#include "serverdata/ShownComputerName.h"
#include "ui/QtText.h"
#include "ui/logic/ListSorting.h"

namespace zor::ui {

const _zoruserdata* UserListModel::Row(int row) const {
  // Null for any row outside 0 to count-1, such as -1 when nothing is selected.
  return row >= 0 && row < RecordCount() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

void UserListModel::Reset(std::vector<_zoruserdata> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QString UserListModel::Text(int row, int column) const {
  const _zoruserdata& record = rows_[static_cast<std::size_t>(row)];
  return column == 0 ? ToQ(ShownComputerName(record.computer))
                     : ToQ(ConnectionColumnText(record, column, format_));
}

int UserListModel::Image(int row) const {
  return ConnectionImage(rows_[static_cast<std::size_t>(row)].kind);
}

int UserListModel::Compare(int rowA, int rowB, const SortState& state) const {
  return CompareConnections(Row(rowA), Row(rowB), state);
}

// The records are moved into their new places; rows_ holds only moved-from values until it is
// replaced on the last line.
void UserListModel::Permute(const std::vector<int>& newOrder) {
  std::vector<_zoruserdata> sorted;
  sorted.reserve(rows_.size());
  for (int old : newOrder) sorted.push_back(std::move(rows_[static_cast<std::size_t>(old)]));
  rows_ = std::move(sorted);
}

}  // namespace zor::ui
