// The rows of the User page: the connection records, each owned by its row.
#pragma once

#include <vector>

#include "serverdata/ZorUserData.h"
#include "ui/TreeListModel.h"
#include "ui/logic/RowTexts.h"

namespace zor::ui {

class UserListModel final : public TreeListModel {
  Q_OBJECT

 public:
  explicit UserListModel(DateFormatter format, QObject* parent = nullptr)
      : TreeListModel(parent), format_(std::move(format)) {}

  // The records in their current sort order; Reset and Sort both replace them, so references taken
  // here do not outlive those calls.
  const std::vector<_zoruserdata>& Rows() const { return rows_; }
  const _zoruserdata* Row(int row) const;
  void Reset(std::vector<_zoruserdata> rows);

 protected:
  int RecordCount() const override { return static_cast<int>(rows_.size()); }
  QString Text(int row, int column) const override;
  int Image(int row) const override;
  int Compare(int rowA, int rowB, const SortState& state) const override;
  void Permute(const std::vector<int>& newOrder) override;

 private:
  // Kept by value and used by Text for every column after the first.
  DateFormatter format_;
  // Row i of the model is element i; Permute rebuilds the vector in the new order.
  std::vector<_zoruserdata> rows_;
};

}  // namespace zor::ui
