#include "ui/GuardTreeListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace zor::ui {

CGuardTreeListCtrl::CGuardTreeListCtrl(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);  // rows of many thousands measure once
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);  // sorting belongs to the page's comparison
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
}

int CGuardTreeListCtrl::FirstVisibleRow() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : -1;
}

void CGuardTreeListCtrl::ShowRowAtTop(int row) {
  if (model() == nullptr || row < 0 || row >= model()->rowCount()) return;
  scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

int CGuardTreeListCtrl::SelectedRow() const {
  if (selectionModel() == nullptr) return -1;
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CGuardTreeListCtrl::SelectRow(int row) {
  if (model() == nullptr || selectionModel() == nullptr) return;
  if (row < 0 || row >= model()->rowCount()) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex index = model()->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CGuardTreeListCtrl::keyPressEvent(QKeyEvent* event) {
  const bool keysOff = keysOff_;  // as it was before the view handled the key
  QTreeView::keyPressEvent(event);
  const int key = event->key();
  const bool command = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
  if (!command) return;
  // Enter and Escape end here: they reach the dialog only as the owner's commands, so a list that
  // does not forward them closes nothing.
  event->accept();
  if (keysOff || owner_ == nullptr || !hasFocus() || !forwardKeys_) return;
  owner_->OnCommand(key == Qt::Key_Escape ? kCommandCancel : kCommandOk);
}

}  // namespace zor::ui
