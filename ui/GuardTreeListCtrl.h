// The tree-list of the list pages: a view over a flat model of records, with a header whose clicks
// sort through the page's comparison, and Enter and Escape forwarded to the owner as commands.
#pragma once

#include <QTreeView>

namespace zor::ui {

// What receives the commands of Enter (1, OK) and Escape (2, Cancel).
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual void OnCommand(int command) = 0;
};

class CGuardTreeListCtrl : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int kCommandOk = 1;
  static constexpr int kCommandCancel = 2;

  explicit CGuardTreeListCtrl(QWidget* parent = nullptr);

  void SetOwner(CommandTarget* owner) { owner_ = owner; }
  void SetKeysOff(bool off) { keysOff_ = off; }
  void SetForwardKeys(bool forward) { forwardKeys_ = forward; }

  // The row at the top of the visible area, -1 when the list is empty.
  int FirstVisibleRow() const;
  // Scrolls so that row is at the top (when it exists).
  void ShowRowAtTop(int row);
  // The current row: the one a click, a key or the program moved to, -1 when there is none. The
  // selection model reports it (currentChanged) before a click's selection follows, so this, not
  // the selection, is what the page shows.
  int SelectedRow() const;
  // Makes the row current and selected; -1 (or a row out of range) leaves none current.
  void SelectRow(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CommandTarget* owner_ = nullptr;
  bool keysOff_ = false;
  bool forwardKeys_ = true;
};

}  // namespace zor::ui
