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
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CGuardTreeListCtrl::SelectRow(int row) {
  if (model() == nullptr || selectionModel() == nullptr) return;
  if (row < 0 || row >= model()->rowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model()->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CGuardTreeListCtrl::keyPressEvent(QKeyEvent* event) {
  const bool keysOff = keysOff_;  // as it was before the view handled the key
  QTreeView::keyPressEvent(event);
  if (keysOff || owner_ == nullptr || !hasFocus() || !forwardKeys_) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      owner_->OnCommand(kCommandOk);
      break;
    case Qt::Key_Escape:
      event->accept();
      owner_->OnCommand(kCommandCancel);
      break;
    default:
      break;
  }
}

}  // namespace zor::ui
