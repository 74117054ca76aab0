/*
 * Implements the flat table behind the tree lists. Row count, texts, icons, ordering and
 * reordering come from the derived class's records, while this class holds the headers, alignments
 * and icons. Sort works out a permutation through Compare, moves the persistent indexes to their
 * rows' new places and has the derived class reorder its records, all between one pair of layout
 * signals.
 */
#include "ui/TreeListModel.h"

#include <algorithm>
#include <numeric>

namespace zor::ui {

void TreeListModel::SetColumns(const QStringList& headers,
                               const std::vector<Qt::Alignment>& alignments) {
  // A reset, because the number of columns changes with the headers and views have to query the
  // model again.
  beginResetModel();
  headers_ = headers;
  alignments_ = alignments;
  endResetModel();
}

void TreeListModel::Sort(const SortState& state) {
  const int count = RecordCount();
  // Below two rows there is nothing to reorder, and no layout signals are sent.
  if (count < 2) return;
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal records in their present order, so sorting by another column keeps
  // the previous order among ties.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return Compare(a, b, state) < 0; });
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(static_cast<std::size_t>(count));
  // Inverts the permutation: order[i] is the old row of new row i, and newRowOf[old] is its new
  // row. For example, order {2,0,1} gives newRowOf {1,2,0}.
  for (int i = 0; i < count; ++i) newRowOf[static_cast<std::size_t>(order[i])] = i;
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    after << createIndex(newRowOf[static_cast<std::size_t>(index.row())], index.column());
  }
  // The new indexes are computed from the old rows before the records move, and everything happens
  // inside the layout signals so views see one change.
  Permute(order);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TreeListModel::RowsUpdated() {
  if (RecordCount() == 0 || headers_.isEmpty()) return;
  // One dataChanged over the whole table covers every text because no row moved; skipped when
  // there are no rows or columns, since index() would then be invalid.
  emit dataChanged(index(0, 0), index(RecordCount() - 1, static_cast<int>(headers_.size()) - 1));
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
  // A cell out of range, or any parent at all, gives an invalid index: the list has a single
  // level.
  if (parent.isValid() || row < 0 || row >= RecordCount() || column < 0 ||
      column >= headers_.size()) {
    return {};
  }
  return createIndex(row, column);
}

QModelIndex TreeListModel::parent(const QModelIndex&) const {
  return {};
}

int TreeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RecordCount();
}

int TreeListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RecordCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return Text(index.row(), index.column());
    case Qt::DecorationRole: {
      if (index.column() != 0) return {};
      const int image = Image(index.row());
      // Icons appear only in column 0, and an image number outside images_ shows none, as happens
      // before SetImages.
      if (image < 0 || image >= static_cast<int>(images_.size())) return {};
      return images_[static_cast<std::size_t>(image)];
    }
    case Qt::TextAlignmentRole: {
      const auto column = static_cast<std::size_t>(index.column());
      // Columns beyond the alignment list are left-aligned; vertical centring is always added.
      const Qt::Alignment align = column < alignments_.size() ? alignments_[column] : Qt::AlignLeft;
      return QVariant::fromValue(align | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
  if (role == Qt::DisplayRole) return headers_[section];
  if (role == Qt::TextAlignmentRole) {
    const auto column = static_cast<std::size_t>(section);
    const Qt::Alignment align = column < alignments_.size() ? alignments_[column] : Qt::AlignLeft;
    return QVariant::fromValue(align | Qt::AlignVCenter);
  }
  return {};
}

}  // namespace zor::ui
