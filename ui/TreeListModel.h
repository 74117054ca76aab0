// A flat list model whose texts are made on demand from the records behind its rows; sorting
// goes through the records' comparison and keeps the selection on its record.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>
#include <vector>

#include "app/LayoutSettings.h"

namespace zor::ui {

class TreeListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TreeListModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  // Column headers with their alignment (Qt::AlignLeft or Qt::AlignHCenter).
  void SetColumns(const QStringList& headers, const std::vector<Qt::Alignment>& alignments);
  void SetImages(std::vector<QIcon> images) { images_ = std::move(images); }

  // Sorts the rows by the comparison of the records; persistent indexes (the selection) follow
  // their rows.
  void Sort(const SortState& state);
  // Every shown text may have changed; the rows stayed.
  void RowsUpdated();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  virtual int RecordCount() const = 0;
  virtual QString Text(int row, int column) const = 0;
  virtual int Image(int row) const = 0;
  // Ascending comparison of two rows' records, negated for descending by the state.
  virtual int Compare(int rowA, int rowB, const SortState& state) const = 0;
  // Reorders the records: newOrder[i] is the old row that becomes row i.
  virtual void Permute(const std::vector<int>& newOrder) = 0;

 private:
  QStringList headers_;
  std::vector<Qt::Alignment> alignments_;
  std::vector<QIcon> images_;
};

}  // namespace zor::ui
