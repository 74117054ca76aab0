/*
 * Turns labels into links and builds the information dialog. A CUrlCtrl installs itself as an
 * event filter on a label and hands the label's target to the desktop opener on a left-button
 * release. The link's colour changes only once an opening succeeds. In OnInitDialog the dialog
 * binds its controls from template 181, fills the name and version lines from module texts, and
 * wraps the two link labels in CUrlCtrl objects owned by those labels. OK closes the dialog
 * through accept.
 */
#include "ui/InfoDlg.h"

#include <QMouseEvent>
#include <QPushButton>

#include "ui/DesktopOpener.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

// Since it is parented to the label, the control is deleted with it. An empty target makes the
// label's own text the target, which is how the web link is built.
CUrlCtrl::CUrlCtrl(QLabel* label, QString target, const platform::ResourceModule* module)
    : QObject(label),
      label_(label),
      target_(target.isEmpty() ? label->text() : target),
      module_(module) {
  label_->installEventFilter(this);
  label_->setCursor(Qt::PointingHandCursor);
  QFont font = label_->font();
  font.setUnderline(true);
  label_->setFont(font);
  // visited_ starts false, so a new link is first painted green.
  Paint();
}

void CUrlCtrl::Paint() {
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, visited_ ? QColor(255, 0, 0) : QColor(0, 128, 0));
  label_->setPalette(palette);
}

bool CUrlCtrl::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the watched label counts; presses and other buttons go on to the
  // default handling.
  if (watched == label_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Visited only when something opened it; otherwise the user is told why nothing happened.
    OpenWithDesktop(target_, this, [this](bool opened) {
      if (opened) {
        visited_ = true;
        Paint();
        return;
      }
      QWidget* window = label_->window();
      TellNotOpened(module_, window->windowTitle(), target_, window);
    });
    // Returning true consumes the release, so the label does nothing further with it.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

CMonitorInfoDlg::CMonitorInfoDlg(const platform::ResourceModule* module, QString version,
                                 QWidget* parent)
    : CBaseDlg(module, kTemplateId, 8005, 1055, false, parent), version_(std::move(version)) {}

bool CMonitorInfoDlg::OnInitDialog(QString& error) {
  ControlSet controls(Form(), kTemplateId);
  description_ = controls.Bind<QLabel>(kDescription);
  versionLine_ = controls.Bind<QLabel>(kVersion);
  auto* mail = controls.Bind<QLabel>(kMailLink);
  auto* web = controls.Bind<QLabel>(kWebLink);
  auto* ok = controls.Bind<QPushButton>(1);
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  const QString name = ToQ(platform::LoadText(Module(), 1055));
  // The module's name text gets " x64" appended; for a name "Monitor" the line reads "Monitor
  // x64". An empty name leaves the line empty instead of showing " x64" alone.
  description_->setText(name.isEmpty() ? QString() : name + QStringLiteral(" x64"));
  // Text 1028, a space and the version; an empty version leaves the line empty.
  versionLine_->setText(version_.isEmpty() ? QString()
                                           : ToQ(platform::LoadText(Module(), 1028)) +
                                                 QStringLiteral(" ") + version_);
  // The mail link's target is "mailto:" followed by the address shown on the label, so the desktop
  // hands it to a mail program.
  mail_ = new CUrlCtrl(mail, QStringLiteral("mailto:") + mail->text(), Module());
  web_ = new CUrlCtrl(web, QString(), Module());
  // The icon is looked up with Find, not Bound, so a template without control 2745 still opens.
  if (auto* icon = qobject_cast<QLabel*>(controls.Find(2745))) {
    icon->setPixmap(ModuleIcon(Module(), 8005).pixmap(icon->size()));
  }
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setDefault(true);
  return true;
}

}  // namespace zor::ui
