/*
 * A message dialog with up to three buttons. PlanMessageDialog turns the button set into the shown
 * buttons, their texts, the answer each gives and the answer of closing. OnInitDialog wires each
 * shown button to store its answer and accept, then Fit enlarges the dialog to the title and text.
 * ShowMessageDialog maps a platform request to a button set, runs the dialog modally and converts
 * the stored answer back.
 */
#include "ui/MessageDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

CMonitorMessageDialog::CMonitorMessageDialog(const platform::ResourceModule* module, QString title,
                                             QString text, int iconId, int buttonSet,
                                             QWidget* parent)
    : CBaseDlg(module, kTemplateId, 8005, 0, false, parent),
      title_(std::move(title)),
      textString_(ToQ(WrappableMessageText(FromQ(text)))),
      iconId_(iconId),
      plan_(PlanMessageDialog(buttonSet)),
      answer_(plan_.closeAnswer) {}

QPushButton* CMonitorMessageDialog::Button(int id) const {
  // An id other than the three button ids gives null.
  return id == kButtonA ? a_ : id == kButtonB ? b_ : id == kButtonC ? c_ : nullptr;
}

bool CMonitorMessageDialog::OnInitDialog(QString& error) {
  ControlSet controls(Form(), kTemplateId);
  text_ = controls.Bind<QLabel>(kTextControl);
  icon_ = controls.Bind<QLabel>(kIconControl);
  a_ = controls.Bind<QPushButton>(kButtonA);
  b_ = controls.Bind<QPushButton>(kButtonB);
  c_ = controls.Bind<QPushButton>(kButtonC);
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  const std::pair<QPushButton*, const MessageButton*> buttons[] = {
      {a_, &plan_.a}, {b_, &plan_.b}, {c_, &plan_.c}};
  // Hidden buttons get no text and no connection. Each connected lambda captures its own answer by
  // value.
  for (const auto& [button, plan] : buttons) {
    button->setVisible(plan->shown);
    if (!plan->shown) continue;
    button->setText(ToQ(platform::LoadText(Module(), plan->textId)));
    const int answer = plan->answer;
    connect(button, &QPushButton::clicked, this, [this, answer] {
      answer_ = answer;
      done(QDialog::Accepted);
    });
  }
  a_->setDefault(true);
  a_->setFocus();
  const QIcon icon = ModuleIcon(Module(), iconId_);
  // When the module has no such icon, the icon label keeps what the template gave it.
  if (!icon.isNull()) icon_->setPixmap(icon.pixmap(icon_->size()));
  setWindowTitle(title_);
  text_->setText(textString_);
  // With plain text, markup characters in a message are shown as they are.
  text_->setTextFormat(Qt::PlainText);
  Fit();
  return true;
}

// Wide enough for the title, tall enough for the text; the buttons follow the text's growth.
void CMonitorMessageDialog::Fit() {
  // Fit uses the font of an MDI title bar as the measure of the window title's width.
  const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
  // The frame allows room for three title-bar heights of buttons plus 16 pixels. For a 20-pixel
  // title bar that is 76.
  const int frame = style()->pixelMetric(QStyle::PM_TitleBarHeight) * 3 + 16;
  // Example: a 300-pixel title with a 76-pixel frame on a 320-pixel dialog gives growX 56. A
  // shorter title gives 0, so the dialog never shrinks.
  const int growX = std::max(0, titleFont.horizontalAdvance(title_) + frame - width());
  const int textWidth = text_->width() + growX;
  // The text is measured word-wrapped at the widened width, with 10000 pixels as the height it may
  // take.
  const QRect measured = text_->fontMetrics().boundingRect(
      QRect(0, 0, textWidth, 10000), Qt::TextWordWrap | Qt::TextExpandTabs, textString_);
  const int growY = std::max(0, measured.height() - text_->height());
  // Only growth is applied: a text shorter than the label keeps the label's height.
  text_->resize(textWidth, text_->height() + growY);
  // The buttons keep their place relative to the lower right of the grown text.
  for (QPushButton* button : {a_, b_, c_}) button->move(button->pos() + QPoint(growX, growY));
  setFixedSize(width() + growX, height() + growY);
}

void CMonitorMessageDialog::reject() {
  // Escape or closing the window gives the close answer, even after a button had set another.
  answer_ = plan_.closeAnswer;
  CBaseDlg::reject();
}

platform::MessageAnswer ShowMessageDialog(const platform::ResourceModule* module,
                                          const platform::MessageBoxRequest& request) {
  // Only YesNo gets the yes/no set; any other button request gets the OK set.
  const int set = request.buttons == platform::MessageButtons::YesNo ? kSetYesNo : kSetOk;
  CMonitorMessageDialog dialog(module, ToQ(request.title), ToQ(request.text), request.iconId, set,
                               static_cast<QWidget*>(request.parent));
  QString error;
  // A dialog that cannot be built gives the request's unanswered result without showing anything.
  if (!dialog.Create(error)) return platform::UnansweredMessage(request);
  dialog.exec();
  switch (dialog.Answer()) {
    case kAnswerYes:
      return platform::MessageAnswer::Yes;
    case kAnswerNo:
      return platform::MessageAnswer::No;
    case kAnswerCancel:
      return platform::MessageAnswer::Cancel;
    // Any answer other than yes, no or cancel comes back as Ok.
    default:
      return platform::MessageAnswer::Ok;
  }
}

}  // namespace zor::ui
