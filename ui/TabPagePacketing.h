// The two-pane list page shared by the License and User pages: the tree-list above, a detail list
// below, a border between them that the mouse moves, and the column widths, sort state and pane
// heights remembered per screen size.
#pragma once

#include <QCursor>
#include <QPoint>
#include <QTreeWidget>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/LayoutSettings.h"
#include "ui/GuardTreeListCtrl.h"
#include "ui/PageHost.h"
#include "ui/TabPage.h"

namespace zor::ui {

class CTabPagePacketing : public CTabPage {
  Q_OBJECT

 public:
  static constexpr int kSplitCursor = 8048;
  static constexpr int kMinimumPane = 70;

  struct Names {
    // Values of settings::kLayoutKey.
    const StringSetting* widths;
    const StringSetting* sort;  // nullptr: no sort state
    const StringSetting* heights;
    int columnCount;
    int upperId;
    int lowerId;
  };

  CTabPagePacketing(const platform::ResourceModule* module, int templateId, const Names& names,
                    QWidget* parent = nullptr);

  // Writes the widths (and, where the page keeps it, the sort state), then the heights.
  virtual void SaveLayout();
  const SortState& Sort() const { return sortState_; }
  CGuardTreeListCtrl* TreeList() const { return tree_; }
  QTreeWidget* LowerList() const { return lower_; }

 protected:
  // Binds the panes, reads the layout texts, creates the sort state and applies the heights. The
  // derived page then sets up its columns and calls ApplyWidths.
  bool OnInitPage(QString& error) override;
  void ApplyWidths(const std::vector<int>& defaults);
  void SaveWidths();
  void SaveHeights();
  // Whether the page writes its sort state with its widths.
  virtual bool SavesSortState() const { return false; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Keys in these lists of the page: F5 the host's refresh, Delete the page's removal.
  void TakeListKeys(PageHost& host, std::initializer_list<QWidget*> lists);
  // Delete in one of those lists.
  virtual void OnDeleteKey() {}

  const Names names_;
  SortState sortState_;

 private:
  LayoutStore Store() const;
  void ApplyHeights(const std::array<std::int32_t, 3>& heights);
  void OnMouseMove(const QPoint& point);

  String widthsText_;
  String sortText_;
  String heightsText_;
  // Heights read from the settings, until the page first has a size: taken as they are when the
  // page has the height it had when they were saved.
  std::optional<std::array<std::int32_t, 3>> restoredHeights_;
  CGuardTreeListCtrl* tree_ = nullptr;
  QTreeWidget* lower_ = nullptr;
  QCursor splitCursor_;
  bool dragging_ = false;
  bool overSplit_ = false;
  QPoint lastPoint_;
  PageHost* keyHost_ = nullptr;
  std::vector<QWidget*> keyLists_;
};

}  // namespace zor::ui
