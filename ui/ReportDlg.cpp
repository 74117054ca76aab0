/*
 * The report dialog collects a definition file, a time zone, a period and a log folder. The period
 * is either the last N days or hours, or a from-to range. OnInitDialog fills the controls from
 * stored settings and wires them together. accept validates the values, loads the definition,
 * saves the settings and computes the period. When run_ is set, RunReport then makes the report
 * while the dialog stays open, with only Cancel and the progress line active. DialogProgress lets
 * events through, and a Cancel click sets stopAsked_.
 */
#include "ui/ReportDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>
#include <vector>

#include "reporting/Reporting.h"
#include "server/LicenseMessage.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {
namespace {

using C = ReportDlgControls;
// "The date or time given in '%1' is not valid."
constexpr std::int32_t kMsgBadDate = 414;
// Progress lines: present state, records read, log files, server facts, stopping, stopped.
constexpr int kProgressPresent = 2783;
constexpr int kProgressRecords = 2784;
constexpr int kProgressFiles = 2785;
constexpr int kProgressFacts = 2786;
constexpr int kProgressStopping = 2787;
constexpr int kProgressStopped = 2788;
// The window is kept answering this often while records stream in.
constexpr qint64 kProgressMilliseconds = 100;

// The run's observer: shows each stage and lets the window handle its events, where Cancel
// comes in.
class DialogProgress final : public ReportProgress {
 public:
  // show_ paints a stage line, and stopAsked_ reports whether Cancel was pressed.
  DialogProgress(std::function<void(ReportStage, std::size_t)> show,
                 std::function<bool()> stopAsked)
      : show_(std::move(show)), stopAsked_(std::move(stopAsked)) {
    sinceEvents_.start();
  }
  bool Continue(ReportStage stage, std::size_t records) override {
    // A new stage is shown at once; a stream's count only now and then, as it costs a repaint.
    if (stage != stage_ || !started_ || sinceEvents_.elapsed() >= kProgressMilliseconds) {
      stage_ = stage;
      started_ = true;
      show_(stage, records);
      // Events are handled here; a Cancel click reaches reject now, and the check below sees its
      // flag in the same call.
      QApplication::processEvents();
      sinceEvents_.restart();
    }
    // Returning false tells the run to stop.
    return !stopAsked_();
  }

 private:
  std::function<void(ReportStage, std::size_t)> show_;
  std::function<bool()> stopAsked_;
  QElapsedTimer sinceEvents_;
  // The starting value does not matter, because started_ forces the first stage to be shown.
  ReportStage stage_ = ReportStage::kPresentState;
  bool started_ = false;
};

QDateTime ToQDateTime(const DateTimeValue& value) {
  DateTimeParts p;
  // Parts that cannot be had give a null QDateTime, which the caller treats as a date it cannot
  // show.
  if (!value.ToParts(p)) return QDateTime();
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

DateTimeValue FromPickers(const QDateEdit* date, const QTimeEdit* time) {
  const QDate d = date->date();
  const QTime t = time->time();
  return DateTimeValue::FromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

}  // namespace

CMonitorReportDlg::CMonitorReportDlg(const platform::ResourceModule* module, QWidget* owner)
    : CBaseDlg(module, C::kTemplateId, C::kIconId, 0, false, owner) {}

QWidget* CMonitorReportDlg::Control(int id) const {
  // Each call builds a fresh ControlSet and looks the id up. An id not in the template gives null.
  return ControlSet(Form(), C::kTemplateId).Find(id);
}

bool CMonitorReportDlg::OnInitDialog(QString& error) {
  ControlSet c(Form(), C::kTemplateId);
  definition_ = c.Bind<QLineEdit>(C::kDefinition);
  auto* browseDefinition = c.Bind<QPushButton>(C::kBrowseDefinition);
  utc_ = c.Bind<QRadioButton>(C::kUtc);
  local_ = c.Bind<QRadioButton>(C::kLocal);
  lastMode_ = c.Bind<QRadioButton>(C::kLastMode);
  fromToMode_ = c.Bind<QRadioButton>(C::kFromToMode);
  lastNumber_ = c.Bind<QLineEdit>(C::kLastNumber);
  lastSpin_ = c.Bind<QSpinBox>(C::kLastSpin);
  lastUnit_ = c.Bind<QComboBox>(C::kLastUnit);
  lastLabel_ = c.Bind<QLabel>(C::kLastLabel);
  fromDate_ = c.Bind<QDateEdit>(C::kFromDate);
  fromTime_ = c.Bind<QTimeEdit>(C::kFromTime);
  toDate_ = c.Bind<QDateEdit>(C::kToDate);
  toTime_ = c.Bind<QTimeEdit>(C::kToTime);
  fromLabel_ = c.Bind<QLabel>(C::kFromLabel);
  toLabel_ = c.Bind<QLabel>(C::kToLabel);
  readDirect_ = c.Bind<QCheckBox>(C::kReadDirect);
  logFolder_ = c.Bind<QLineEdit>(C::kLogFolder);
  browseFolder_ = c.Bind<QPushButton>(C::kBrowseFolder);
  folderLabel_ = c.Bind<QLabel>(C::kLogFolderLabel);
  progress_ = c.Bind<QLabel>(8110);
  progressBar_ = c.Find(8111);
  auto* ok = c.Bind<QPushButton>(1);
  auto* cancel = c.Bind<QPushButton>(2);
  if (!c.Complete()) {
    error = c.MissingText();
    return false;
  }
  // The two pairs of radio buttons share one parent; each pair is a choice of its own.
  for (auto pair : {std::pair{utc_, local_}, std::pair{lastMode_, fromToMode_}}) {
    auto* group = new QButtonGroup(this);
    group->addButton(pair.first);
    group->addButton(pair.second);
  }
  // The order of the items gives the unit indexes that lastUnit and MaxOfUnit use.
  lastUnit_->addItem(ToQ(platform::LoadText(Module(), C::kDaysText)));
  lastUnit_->addItem(ToQ(platform::LoadText(Module(), C::kHoursText)));

  // OpeningValues combines the stored settings with the default log folder.
  const ReportDlgValues v = OpeningValues(LoadReportDialogSettings(), DefaultLogFolder());
  // The pickers' range, the same for all four.
  for (QDateEdit* picker : {fromDate_, toDate_})
    picker->setDateRange(QDate(1753, 1, 1), QDate(9999, 12, 31));
  (v.utc ? utc_ : local_)->setChecked(true);
  // The pickers open on now unless the settings hold a valid date.
  const QDateTime now = QDateTime::currentDateTime();
  // A stored date the pickers cannot show is told once the dialog is up; they show now instead.
  QStringList unshown;
  // An invalid stored value silently becomes now. A valid one that cannot be converted, or falls
  // outside the pickers' range, also becomes now, and its stored text is queued for the message.
  auto shown = [&](const DateTimeValue& value, const String& text) {
    if (!value.IsValid()) return now;
    const QDateTime at = ToQDateTime(value);
    if (at.isValid() && at.date() >= fromDate_->minimumDate() &&
        at.date() <= fromDate_->maximumDate()) {
      return at;
    }
    unshown.push_back(ToQ(text));
    return now;
  };
  // The settings are read again for the raw texts that the message quotes.
  const ReportDialogSettings stored = LoadReportDialogSettings();
  const QDateTime from = shown(v.from, stored.from);
  const QDateTime to = shown(v.to, stored.to);
  for (const QString& text : unshown) {
    // A zero-delay timer shows the message once the event loop runs, that is, after the dialog is
    // up.
    QTimer::singleShot(0, this, [this, text] { Message(kMsgBadDate, FromQ(text)); });
  }
  fromDate_->setDate(from.date());
  fromTime_->setTime(from.time());
  toDate_->setDate(to.date());
  toTime_->setTime(to.time());
  logFolder_->setText(ToQ(v.logFolder));
  readDirect_->setChecked(v.readDirect);
  definition_->setText(ToQ(v.definitionFile));
  lastNumber_->setText(ToQ(v.lastNumber));
  // The change signals are not connected yet, so the spin range is set explicitly on the next
  // line.
  lastUnit_->setCurrentIndex(v.lastUnit);
  SetSpinRange();
  // The range is set first, so the value is clamped. A non-number reads as 0 and becomes 1.
  lastSpin_->setValue(lastNumber_->text().toInt());
  (v.lastMode ? lastMode_ : fromToMode_)->setChecked(true);
  // These calls match the enabled states to the initial checks, because the toggled connections
  // come later.
  EnableModes();
  EnableFolder();

  // The spin button is the edit's buddy: it steps the number the edit holds.
  connect(lastSpin_, &QSpinBox::valueChanged, this,
          [this](int value) { lastNumber_->setText(QString::number(value)); });
  // textEdited fires only for the user's typing, not for the spin's setText, so the two do not
  // loop. The blocker keeps the spin from rewriting the edit, for example "07" into "7".
  // Out-of-range or non-numeric text is left for CheckReportValues.
  connect(lastNumber_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool valid = false;
    const int value = text.toInt(&valid);
    if (valid && value >= lastSpin_->minimum() && value <= lastSpin_->maximum()) {
      const QSignalBlocker block(lastSpin_);
      lastSpin_->setValue(value);
    }
  });
  connect(lastUnit_, &QComboBox::currentIndexChanged, this, [this] { SetSpinRange(); });
  connect(lastMode_, &QRadioButton::toggled, this, [this] { EnableModes(); });
  connect(readDirect_, &QCheckBox::toggled, this, [this] { EnableFolder(); });
  connect(browseDefinition, &QPushButton::clicked, this, [this] { BrowseDefinition(); });
  connect(browseFolder_, &QPushButton::clicked, this, [this] { BrowseFolder(); });
  connect(ok, &QPushButton::clicked, this, &CMonitorReportDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CMonitorReportDlg::reject);
  ok->setDefault(true);
  // The progress line starts empty and the bar hidden.
  ShowProgress(QString(), false);
  return true;
}

void CMonitorReportDlg::SetSpinRange() {
  // setRange may clamp the value and emit valueChanged; the block keeps the edit's text as it was.
  const QSignalBlocker block(lastSpin_);
  lastSpin_->setRange(1, MaxOfUnit(lastUnit_->currentIndex()));
}

void CMonitorReportDlg::EnableModes() {
  const bool last = lastMode_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lastLabel_), static_cast<QWidget*>(lastNumber_),
                     static_cast<QWidget*>(lastSpin_), static_cast<QWidget*>(lastUnit_)}) {
    w->setEnabled(last);
  }
  for (QWidget* w : {static_cast<QWidget*>(fromDate_), static_cast<QWidget*>(fromTime_),
                     static_cast<QWidget*>(toDate_), static_cast<QWidget*>(toTime_),
                     static_cast<QWidget*>(fromLabel_), static_cast<QWidget*>(toLabel_)}) {
    w->setEnabled(!last);
  }
}

void CMonitorReportDlg::EnableFolder() {
  const bool on = readDirect_->isChecked();
  folderLabel_->setEnabled(on);
  logFolder_->setEnabled(on);
  browseFolder_->setEnabled(on);
}

void CMonitorReportDlg::BrowseDefinition() {
  QString start = definition_->text();
  if (start.isEmpty() || start.endsWith(u'/') || start.endsWith(u'\\')) start += "*.xml";
  const QString filter = ToQ(DefinitionFileFilter(platform::LoadText(Module(), C::kFilterName)));
  QFileDialog dialog(this, ToQ(platform::LoadText(Module(), C::kFileDialogTitle)), start, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    definition_->setText(dialog.selectedFiles().first());
  }
}

void CMonitorReportDlg::BrowseFolder() {
  // The start folder is cut to its first 260 characters.
  const QString start = logFolder_->text().left(260);
  const QString folder = QFileDialog::getExistingDirectory(
      this, ToQ(platform::LoadText(Module(), C::kFolderDialogTitle)), start);
  if (!folder.isEmpty()) logFolder_->setText(folder);
}

ReportDlgValues CMonitorReportDlg::Read() const {
  ReportDlgValues v;
  v.definitionFile = FromQ(definition_->text());
  v.logFolder = FromQ(logFolder_->text());
  v.utc = utc_->isChecked();
  v.lastMode = lastMode_->isChecked();
  v.readDirect = readDirect_->isChecked();
  v.lastNumber = FromQ(lastNumber_->text());
  // Any index other than hours is taken as days.
  v.lastUnit = lastUnit_->currentIndex() == kUnitHours ? kUnitHours : kUnitDays;
  v.from = FromPickers(fromDate_, fromTime_);
  v.to = FromPickers(toDate_, toTime_);
  return v;
}

void CMonitorReportDlg::Message(std::int32_t code, const std::optional<String>& p1,
                                const std::optional<String>& p2) {
  CMonitorLicenseMessage message(Module());
  message.ShowMessage(code, C::kCaption, this, p1, p2);
}

void CMonitorReportDlg::accept() {
  const ReportDlgValues v = Read();
  // A failure with a system error is shown with that error. Either way, focus moves to the control
  // the failure names, when it exists.
  if (const auto failure = CheckReportValues(v)) {
    if (failure->error != 0) {
      CMonitorLicenseMessage message(Module());
      message.ShowMessageWithError(failure->code, failure->error, C::kCaption, this,
                                   failure->insertion1, failure->insertion2);
    } else {
      Message(failure->code, failure->insertion1, failure->insertion2);
    }
    if (QWidget* focus = Control(failure->focus)) focus->setFocus();
    return;
  }
  {
    // A definition the driver cannot read is told now, while its name can still be changed.
    CReporting definition(nullptr, nullptr, Module());
    definition.SetDriverContext(false, this, this);
    definition.SetDefinitionFile(v.definitionFile);
    if (!definition.LoadDefinition()) {
      definition_->setFocus();
      return;
    }
  }
  // Settings are saved only for values that passed both checks.
  SaveReportDialogSettings(SettingsOf(v));
  values_ = v;
  period_ = PeriodOf(v, SystemClock());
  // A stopped run keeps the dialog open. Without run_, the dialog closes and leaves values_ and
  // period_ for its caller.
  if (run_ && !RunReport()) return;
  QDialog::accept();
}

void CMonitorReportDlg::reject() {
  // While a report runs, Cancel, Escape and closing only ask it to stop; DialogProgress passes the
  // flag to the run.
  if (running_) {
    stopAsked_ = true;
    ShowProgress(ToQ(platform::LoadText(Module(), kProgressStopping)), true);
    return;
  }
  QDialog::reject();
}

bool CMonitorReportDlg::RunReport() {
  // Only Cancel answers while the report is made.
  std::vector<QWidget*> disabled;
  for (QWidget* child : Form()->findChildren<QWidget*>()) {
    // Cancel (id 2) and the progress controls stay active. Only controls enabled now are recorded,
    // so restoring them does not enable those that the mode or folder choice had disabled.
    if (child->isEnabled() && child != Control(2) && child != progress_ && child != progressBar_) {
      child->setEnabled(false);
      disabled.push_back(child);
    }
  }
  running_ = true;
  // Each run starts unstopped.
  stopAsked_ = false;
  DialogProgress progress(
      [this](ReportStage stage, std::size_t records) { ShowStage(stage, records); },
      [this] { return stopAsked_; });
  ShowProgress(QString(), true);
  // run_ blocks until the report is made or stopped; the window answers only inside
  // DialogProgress::Continue.
  run_(values_, period_, progress);
  running_ = false;
  for (QWidget* child : disabled) child->setEnabled(true);
  // After a stop, the controls are active again and the "stopped" line stays, so the values can be
  // changed and OK pressed again.
  if (stopAsked_) {
    ShowProgress(ToQ(platform::LoadText(Module(), kProgressStopped)), false);
    return false;
  }
  ShowProgress(QString(), false);
  return true;
}

void CMonitorReportDlg::ShowStage(ReportStage stage, std::size_t records) {
  // Once stopping was asked, stage lines no longer overwrite the stopping line.
  if (stopAsked_) return;
  auto text = [this](int id) { return ToQ(platform::LoadText(Module(), id)); };
  switch (stage) {
    case ReportStage::kPresentState:
      ShowProgress(text(kProgressPresent), true);
      break;
    case ReportStage::kServerFacts:
      ShowProgress(text(kProgressFacts), true);
      break;
    case ReportStage::kServerLog:
      // Each "%1" in the text becomes the record count; 1200 records show as "1200".
      ShowProgress(text(kProgressRecords).replace(QStringLiteral("%1"), QString::number(records)),
                   true);
      break;
    case ReportStage::kLogFiles:
      ShowProgress(text(kProgressFiles), true);
      break;
  }
}

void CMonitorReportDlg::ShowProgress(const QString& text, bool running) {
  progress_->setText(text);
  // The bar is visible only while a report runs.
  progressBar_->setVisible(running);
}

}  // namespace zor::ui
