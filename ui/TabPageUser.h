// The User page: one row per connection of the server (license clients and monitors), and below it
// the details of the selected one.
#pragma once

#include "serverdata/ZorUserData.h"
#include "ui/PageHost.h"
#include "ui/TabPagePacketing.h"
#include "ui/UserListModel.h"

namespace zor::ui {

class CTabPageUser : public CTabPagePacketing {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8002;
  static constexpr int kTreeList = 1155;
  static constexpr int kDetailList = 1156;

  CTabPageUser(const platform::ResourceModule* module, PageHost& host, String monitorTitle,
               String monitorVersion, QWidget* parent = nullptr);

  void LoadPage(const PageConnection& connection, bool force);
  UserListModel& Model() { return *model_; }
  void SortByColumn(int column);

 protected:
  bool OnInitPage(QString& error) override;
  bool SavesSortState() const override { return true; }
  // Delete in the list: removes the selected connection after the confirmation.
  void OnDeleteKey() override;

 private:
  void Clear();
  void OnSelectionChanged();

  PageHost& host_;
  String monitorTitle_;
  String monitorVersion_;
  UserListModel* model_ = nullptr;
  std::uint64_t connectionSerial_ = 0;
  PageConnection connection_;
  bool selectionOn_ = false;
  std::optional<_zoruserdata> shownRecord_;
  std::vector<QIcon> detailImages_;
};

}  // namespace zor::ui
