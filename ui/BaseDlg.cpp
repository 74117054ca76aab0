/*
 * Builds each dialog from a template form loaded from the resource module, then sets its size,
 * icon and title before handing over to the subclass's OnInitDialog. Create must run before the
 * dialog is shown, because form_ stays null until then. After that, resizeEvent keeps the form
 * filling the client area. When rememberLayout is set, the position is restored after
 * initialisation and saved in done, keyed by the primary screen's size and the layout name.
 */
#include "ui/BaseDlg.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "ui/ControlArranger.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

CBaseDlg::CBaseDlg(const platform::ResourceModule* module, int templateId, int iconId,
                   int titleTextId, bool rememberLayout, QWidget* owner)
    : QDialog(owner),
      module_(module),
      templateId_(templateId),
      iconId_(iconId),
      titleTextId_(titleTextId),
      rememberLayout_(rememberLayout) {}

bool CBaseDlg::Create(QString& error) {
  form_ = LoadTemplate(module_, templateId_, this, error);
  if (form_ == nullptr) return false;
  // The form is the dialog's client area: the template's size is the dialog's first size.
  const QSize size = form_->size();
  form_->move(0, 0);
  resize(size);
  setWindowIcon(ModuleIcon(module_, iconId_));
  QString title = form_->windowTitle();
  if (titleTextId_ != 0) {
    const QString text = ToQ(platform::LoadText(module_, titleTextId_));
    // With no template title the text becomes the title; otherwise each "%1" in the template title
    // takes the text, so "Options - %1" with "Alpha" gives "Options - Alpha".
    title = title.isEmpty() ? text : title.replace(QStringLiteral("%1"), text);
  }
  setWindowTitle(title);
  // A subclass failing here makes Create return false before any saved position is applied.
  if (!OnInitDialog(error)) return false;
  if (rememberLayout_) RestorePosition();
  return true;
}

void CBaseDlg::ConnectOkCancel(const ControlSet& controls) {
  if (auto* ok = qobject_cast<QPushButton*>(controls.Find(1))) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setDefault(true);
  }
  if (auto* cancel = qobject_cast<QPushButton*>(controls.Find(2))) {
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }
}

bool CBaseDlg::OnInitDialog(QString&) {
  return true;
}

QString CBaseDlg::LayoutName() const {
  // With no name set, template 8021 gives "Dlg8021".
  return layoutName_.isEmpty() ? QStringLiteral("Dlg%1").arg(templateId_) : layoutName_;
}

LayoutStore CBaseDlg::OpenLayoutKey() const {
  const QSize screen = PrimaryScreenSize();
  // The key carries the primary screen's width and height, so a position saved at 1920x1080 is not
  // read back at 2560x1440.
  return LayoutStore(screen.width(), screen.height(), FromQ(LayoutName()));
}

void CBaseDlg::RestorePosition() {
  const auto position = ParsePosition(OpenLayoutKey().Read(settings::kLayoutPosition));
  // Nothing stored or nothing parsable leaves the dialog where Qt placed it.
  if (!position) return;
  const QPoint point((*position)[0], (*position)[1]);
  // A position no screen shows any more (a screen taken away) is not taken.
  if (QGuiApplication::screenAt(point) == nullptr) return;
  move(point);
}

void CBaseDlg::SavePosition() {
  // The frame's corner matches what move takes for a window, so a restored dialog lands where it
  // was saved.
  const QPoint at = frameGeometry().topLeft();
  OpenLayoutKey().Write(settings::kLayoutPosition, FormatPair(at.x(), at.y()));
}

void CBaseDlg::SaveLayout() {
  SavePosition();
}

void CBaseDlg::done(int result) {
  // accept and reject both pass through done, so every way of ending saves the layout while the
  // window still has its geometry.
  if (rememberLayout_) SaveLayout();
  QDialog::done(result);
}

void CBaseDlg::resizeEvent(QResizeEvent* event) {
  // Before Create there is no form, and resizes only reach the base class.
  if (form_ != nullptr) form_->setGeometry(rect());
  QDialog::resizeEvent(event);
}

}  // namespace zor::ui
