// The rows of the License page: copies of the license items with their counters.
#pragma once

#include <vector>

#include "platform/ResourceModule.h"
#include "serverdata/LicenseMaps.h"
#include "ui/TreeListModel.h"

namespace zor::ui {

class LicenseListModel final : public TreeListModel {
  Q_OBJECT

 public:
  explicit LicenseListModel(const platform::ResourceModule* texts, QObject* parent = nullptr)
      : TreeListModel(parent), texts_(texts) {}

  const std::vector<LicenseItem>& Rows() const { return rows_; }
  const LicenseItem* Row(int row) const;
  // A new set of rows (the view's selection and scroll position are reset).
  void Reset(std::vector<LicenseItem> rows);
  // Fresh values for the present rows, kept in place.
  void Update(const std::vector<LicenseItem>& fresh);

 protected:
  int RecordCount() const override { return static_cast<int>(rows_.size()); }
  QString Text(int row, int column) const override;
  int Image(int row) const override;
  int Compare(int rowA, int rowB, const SortState& state) const override;
  void Permute(const std::vector<int>& newOrder) override;

 private:
  const platform::ResourceModule* texts_;
  std::vector<LicenseItem> rows_;
};

}  // namespace zor::ui
