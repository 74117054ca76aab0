/*
 * Lets a dialog's frame be resized. On init it takes the template form's size as the smallest
 * allowed size, records where the controls start, puts its own size grip in the bottom-right
 * corner and restores the saved size. On every resize the grip goes back to the corner and the
 * arranger moves the controls, and subclasses then get AfterResize. ShowAsRemembered relies on the
 * placement that RestoreSize reads, so it belongs after OnInitDialog.
 */
#include "ui/ResizingDlg.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

namespace zor::ui {

CResizingDlg::CResizingDlg(const platform::ResourceModule* module, int templateId, int iconId,
                           int titleTextId, QWidget* owner)
    : CBaseDlg(module, templateId, iconId, titleTextId, true, owner) {
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  setSizeGripEnabled(false);  // our own grip, kept in the corner
}

bool CResizingDlg::OnInitDialog(QString& error) {
  if (!CBaseDlg::OnInitDialog(error)) return false;
  // The form's template size is the floor, so the frame can never be made smaller than it started.
  setMinimumSize(Form()->size());
  // Begin takes the form first, so the controls that CaptureLayout adds are measured against it.
  arranger_.Begin(Form());
  CaptureLayout();
  grip_ = new QSizeGrip(this);
  grip_->setProperty("controlId", kSizeGripId);
  grip_->resize(grip_->sizeHint());
  grip_->move(width() - grip_->width(), height() - grip_->height());
  // Runs last, after the minimum size is set and the grip exists, so the resize it causes can
  // clamp the size and move the grip.
  RestoreSize();
  return true;
}

void CResizingDlg::RestoreSize() {
  const LayoutStore store = OpenLayoutKey();
  // The maximised flag is read even when no valid size was saved.
  rememberedMaximised_ = store.Read(settings::kLayoutPlacement) == settings::kLayoutMaximised;
  const auto size = ParseSize(store.Read(settings::kLayoutSize));
  if (!size) return;
  // A damaged or foreign size is kept between the start size and the screen.
  QSize wanted((*size)[0], (*size)[1]);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // A saved 3000x2000 on a 1920x1040 work area becomes 1920x1040. A saved 100x100 with a 400x300
  // minimum becomes 400x300, because the minimum is applied last and wins.
  if (screen != nullptr) wanted = wanted.boundedTo(screen->availableSize());
  resize(wanted.expandedTo(minimumSize()));
}

void CResizingDlg::ShowAsRemembered() {
  if (rememberedMaximised_) {
    showMaximized();
  } else {
    show();
  }
}

void CResizingDlg::SaveSize() {
  const LayoutStore store = OpenLayoutKey();
  if (isMaximized()) {
    // The normal size stays what it was, for the next time the dialog is restored.
    store.Write(settings::kLayoutPlacement, settings::kLayoutMaximised);
  } else {
    store.Write(settings::kLayoutSize, FormatPair(width(), height()));
    // Zero marks a normal placement, so the next start does not maximise.
    store.Write(settings::kLayoutPlacement, 0);
  }
  SaveExtraLayout();
}

void CResizingDlg::SaveLayout() {
  SaveSize();
  SavePosition();
}

void CResizingDlg::resizeEvent(QResizeEvent* event) {
  CBaseDlg::resizeEvent(event);
  if (grip_ != nullptr) {
    grip_->move(width() - grip_->width(), height() - grip_->height());
    grip_->raise();
  }
  // A minimised frame is not arranged, so the controls keep the layout of the last visible size.
  if (isMinimized()) return;
  if (arranger_.Arrange(width(), height(), kDialogPairMinimum)) {
    // The changes are measured from the start size: a dialog that started 500 wide and is now 620
    // wide gives dx 120.
    AfterResize(width() - arranger_.InitialWidth(), height() - arranger_.InitialHeight());
  }
}

}  // namespace zor::ui
