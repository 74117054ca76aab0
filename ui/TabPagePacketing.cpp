/*
 * Base for pages with an upper tree list and a lower list that share the page's height. On init it
 * binds both lists and reads the widths, sort and heights texts from a layout store keyed by the
 * primary screen size. It then registers the lists with the arranger as a pair and restores the
 * panes' heights. An event filter on the form lets the user drag the border between the panes. The
 * same filter handles F5 and Delete in the lists given to TakeListKeys. SaveLayout writes widths,
 * sort state (when the subclass allows it) and heights back to the same store.
 */
#include "ui/TabPagePacketing.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

#include "ui/ControlArranger.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

CTabPagePacketing::CTabPagePacketing(const platform::ResourceModule* module, int templateId,
                                     const Names& names, QWidget* parent)
    : CTabPage(module, templateId, parent), names_(names) {}

// Every read and write opens the store for the current primary screen size and the main dialog's
// layout names.
LayoutStore CTabPagePacketing::Store() const {
  const QSize screen = PrimaryScreenSize();
  return LayoutStore(screen.width(), screen.height(), LayoutNames::kMainDialog);
}

bool CTabPagePacketing::OnInitPage(QString& error) {
  ControlSet controls(Form(), TemplateId());
  tree_ = controls.Bind<CGuardTreeListCtrl>(names_.upperId);
  lower_ = controls.Bind<QTreeWidget>(names_.lowerId);
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  const LayoutStore store = Store();
  widthsText_ = store.Read(*names_.widths);
  if (names_.sort != nullptr) sortText_ = store.Read(*names_.sort);
  heightsText_ = store.Read(*names_.heights);

  sortState_ = ParseSortState(sortText_, names_.columnCount, 0);

  // Both panes grow with the page's width; they share its height by proportion.
  Arranger().Add(names_.upperId, _dlgcontrolinfo::kUpperOfPair,
                 _dlgcontrolinfo::kGrowX | _dlgcontrolinfo::kGrowY | _dlgcontrolinfo::kPairShare,
                 true);
  Arranger().Add(names_.lowerId, _dlgcontrolinfo::kLowerOfPair,
                 _dlgcontrolinfo::kMoveY | _dlgcontrolinfo::kGrowX | _dlgcontrolinfo::kGrowY |
                     _dlgcontrolinfo::kPairShare,
                 true);
  // Applied after both panes are registered, so the arrangement inside ApplyHeights divides the
  // height between them.
  ApplyHeights(ParseHeights(heightsText_));

  lower_->setHeaderHidden(true);
  lower_->setRootIsDecorated(false);
  lower_->setColumnCount(1);
  lower_->setSelectionMode(QAbstractItemView::SingleSelection);
  lower_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

  splitCursor_ = ModuleCursor(Module(), kSplitCursor, Qt::SplitVCursor);
  Form()->setMouseTracking(true);
  Form()->installEventFilter(this);
  return true;
}

// Heights are upper height, lower top and lower height, in the order SaveHeights writes them. A
// non-positive upper height leaves the template's panes unchanged.
void CTabPagePacketing::ApplyHeights(const std::array<std::int32_t, 3>& heights) {
  if (heights[0] <= 0) return;
  // Only the proportion of the panes lasts: the next arrangement divides the page's height by it,
  // so damaged numbers cannot push a pane off the page.
  const int upper = std::clamp(heights[0], kMinimumPane, 100000);
  const int lower = std::clamp(heights[2], kMinimumPane, 100000);
  lower_->setGeometry(lower_->x(), std::max(0, heights[1]), lower_->width(), lower);
  tree_->setGeometry(tree_->x(), tree_->y(), tree_->width(), upper);
  Arranger().Arrange(Form()->width(), Form()->height(), kPagePairMinimum);
  // Exact placement is remembered only for unclamped values whose upper pane ends above the lower
  // one. For example, with the tree at 10, the values {250, 300, 200} qualify because 10+250 <=
  // 300.
  if (upper == heights[0] && lower == heights[2] && tree_->y() + upper <= heights[1]) {
    restoredHeights_ = heights;
  }
}

void CTabPagePacketing::resizeEvent(QResizeEvent* event) {
  CTabPage::resizeEvent(event);
  // The remembered heights are used once, at the first resize with a real size, and then dropped.
  if (!restoredHeights_ || width() <= 0 || height() <= 0) return;
  const std::array<std::int32_t, 3> heights = *restoredHeights_;
  restoredHeights_.reset();
  // The proportion placed the panes within a pixel or two (it rounds); on a page of the height
  // they were saved at, they go exactly where they were.
  if (heights[1] + heights[2] != lower_->y() + lower_->height()) return;
  lower_->setGeometry(lower_->x(), heights[1], lower_->width(), heights[2]);
  tree_->setGeometry(tree_->x(), tree_->y(), tree_->width(), heights[0]);
}

void CTabPagePacketing::ApplyWidths(const std::vector<int>& defaults) {
  std::vector<std::int32_t> widths(defaults.begin(), defaults.end());
  ParseWidths(widthsText_, widths);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    tree_->header()->resizeSection(static_cast<int>(i), widths[i]);
  }
}

void CTabPagePacketing::SaveWidths() {
  // Single-column lists save no widths.
  if (names_.columnCount <= 1) return;
  std::vector<std::int32_t> widths;
  for (int i = 0; i < names_.columnCount; ++i) widths.push_back(tree_->header()->sectionSize(i));
  Store().Write(*names_.widths, FormatWidths(widths));
}

void CTabPagePacketing::SaveHeights() {
  Store().Write(*names_.heights, FormatHeights({tree_->height(), lower_->y(), lower_->height()}));
}

void CTabPagePacketing::SaveLayout() {
  SaveWidths();
  if (SavesSortState() && names_.sort != nullptr) {
    Store().Write(*names_.sort, FormatSortState(sortState_));
  }
  SaveHeights();
}

void CTabPagePacketing::OnMouseMove(const QPoint& point) {
  if (!dragging_) {
    const QRect upper = tree_->geometry();
    const QRect lower = lower_->geometry();
    // The split zone spans the upper pane's width and runs from its bottom edge to the lower
    // pane's top edge.
    overSplit_ = point.x() >= upper.left() && point.x() <= upper.right() &&
                 point.y() >= upper.bottom() && point.y() <= lower.top();
    if (overSplit_) {
      Form()->setCursor(splitCursor_);
    } else {
      Form()->unsetCursor();
    }
    return;
  }
  const QRect upper = tree_->geometry();
  const QRect lower = lower_->geometry();
  // Pointer positions outside the two panes' span are ignored.
  if (point.y() <= upper.top() || point.y() >= lower.bottom()) return;
  // The offset is measured from the last accepted point. At 300 and then 310, d is 10: the lower
  // pane moves down 10 and shrinks by 10, and the upper pane grows by 10.
  const int d = point.y() - lastPoint_.y();
  // Neither pane may fall below its minimum: the border stays at its last accepted place.
  if (lower.height() - d < kMinimumPane || upper.height() + d < kMinimumPane) return;
  lower_->setGeometry(lower.x(), lower.y() + d, lower.width(), lower.height() - d);
  tree_->setGeometry(upper.x(), upper.y(), upper.width(), upper.height() + d);
  // lastPoint_ changes only on an accepted move, so a rejected step is caught up by the next
  // accepted one.
  lastPoint_ = point;
}

void CTabPagePacketing::TakeListKeys(PageHost& host, std::initializer_list<QWidget*> lists) {
  keyHost_ = &host;
  for (QWidget* list : lists) {
    keyLists_.push_back(list);
    list->installEventFilter(this);
  }
}

bool CTabPagePacketing::eventFilter(QObject* watched, QEvent* event) {
  // Keys are checked before the form test, because the lists are not the form.
  if (event->type() == QEvent::KeyPress &&
      std::find(keyLists_.begin(), keyLists_.end(), watched) != keyLists_.end()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F5) {
      keyHost_->RefreshByUser();
      return true;
    }
    if (key == Qt::Key_Delete) {
      OnDeleteKey();
      return true;
    }
  }
  if (watched != Form()) return CTabPage::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      // Not consumed, so the form still gets its mouse moves.
      return false;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A press starts a drag only over the split zone found by the last move.
      if (mouse->button() == Qt::LeftButton && overSplit_) {
        lastPoint_ = mouse->position().toPoint();
        dragging_ = true;
        Form()->setCursor(splitCursor_);
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      // A release ends the drag. The cursor is set again by the next move.
      if (dragging_) {
        dragging_ = false;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace zor::ui
