// The License page: one row per license item of every packet with its counters, and below it the
// connections that hold the selected item.
#pragma once

#include <optional>

#include "serverdata/LicenseMaps.h"
#include "ui/LicenseListModel.h"
#include "ui/PageHost.h"
#include "ui/TabPagePacketing.h"
#include "ui/logic/DetailLines.h"
#include "ui/logic/LicenseRows.h"

namespace zor::ui {

class CTabPageLicense : public CTabPagePacketing {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8003;
  static constexpr int kTreeList = 8013;
  static constexpr int kHolderList = 8074;

  CTabPageLicense(const platform::ResourceModule* module, PageHost& host,
                  QWidget* parent = nullptr);

  // Loads the connection's licenses when it differs from the one shown or force is set, keeping
  // the selected item and the scroll position.
  void LoadPage(const PageConnection& connection, bool force);

  LicenseListModel& Model() { return *model_; }
  // The item whose holders the lower list shows.
  const std::optional<LicenseRowKey>& ShownItem() const { return shownItem_; }
  void SortByColumn(int column);

 protected:
  bool OnInitPage(QString& error) override;
  // Delete in the holders list: removes the selected holder's connection after the confirmation.
  void OnDeleteKey() override;

 private:
  void Clear();
  void OnSelectionChanged();
  void ShowHolders(const LicenseItem& item);

  PageHost& host_;
  LicenseListModel* model_ = nullptr;
  CMapLicensePoolData pools_;
  CMapLicenseItemData systems_;
  CMapLicenseItemData modules_;
  std::uint64_t connectionSerial_ = 0;
  PageConnection connection_;
  bool selectionOn_ = false;
  std::optional<LicenseRowKey> shownItem_;
  std::vector<QIcon> holderImages_;
};

}  // namespace zor::ui
