/*
 * Runs the monitor's main window: the server box, the license info fields, the refresh period
 * controls, the language box and three tab pages. OnInitDialog binds the template's controls,
 * fills the server list from the monitor's own settings or else the client's, connects to the
 * selected server and starts the refresh timer. Each connect or disconnect makes a new question
 * object and a new serial, which the pages compare to know when to reload. Each timer tick runs
 * Refresh, which reloads the info fields and the page shown, and closing saves the server list,
 * period, page and language once.
 */
#include "ui/ZorMonitorDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <algorithm>

#include "app/InstallSettings.h"
#include "app/LanguageResource.h"
#include "server/HostIdentity.h"
#include "server/LicenseMessage.h"
#include "serverdata/LicenseDataLoader.h"
#include "ui/LocaleDates.h"
#include "ui/QtText.h"
#include "ui/TabPageConfig.h"
#include "ui/TabPageLicense.h"
#include "ui/TabPageUser.h"
#include "ui/TemplateLoader.h"
#include "ui/logic/ServerNameList.h"

namespace zor::ui {
namespace {

// Tab captions, indexed by the kUserPage, kLicensePage and kConfigPage values.
constexpr int kTabTexts[] = {1358, 1359, 1264};
constexpr std::int32_t kLanguageCaption = 1047;
constexpr std::int32_t kLanguageNextStart = 1299;
constexpr std::uint32_t kEnglish = 1033;
// Lowest and highest refresh period in seconds; StartTimer multiplies the period by 1000.
constexpr int kTimerRange[] = {10, 10000};

// Busy cursor for its lifetime, restored on every return.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The installed languages as entries of the language box.
class LanguageBoxList final : public LanguageList {
 public:
  explicit LanguageBoxList(QComboBox& box) : box_(box) {}
  // The numeric language id is kept as item data, read back by the language box handler and by
  // SaveAndClose.
  void AddEntry(const String& text, std::uint32_t data) override {
    box_.addItem(ToQ(text), QVariant::fromValue(data));
  }
  void Select(std::size_t index) override { box_.setCurrentIndex(static_cast<int>(index)); }

 private:
  QComboBox& box_;
};

}  // namespace

CZorMonitorDlg::CZorMonitorDlg(CMonitorManagerCL& manager, const NameSource* names, QWidget* parent)
    : CResizingDlg(manager.ResourceModule(), kTemplateId, kIconId, 0, parent),
      manager_(manager),
      names_(names),
      dateFormat_(&LocaleDateTime) {
  SetLayoutName(ToQ(LayoutNames::kMainDialog));
  timer_.setTimerType(Qt::CoarseTimer);
  // Each timeout refreshes; with periods of whole seconds, coarse timing is enough.
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

CZorMonitorDlg::~CZorMonitorDlg() {
  timer_.stop();
  // The timer is stopped first so no refresh runs while the server is being closed.
  manager_.CloseServer();
}

PageConnection CZorMonitorDlg::Connection() const {
  PageConnection connection;
  connection.server = manager_.CurrentServer();
  connection.questions = questions_.get();
  connection.serial = connectionSerial_;
  // Without a server the pages get no questions either.
  if (connection.server == nullptr) connection.questions = nullptr;
  return connection;
}

bool CZorMonitorDlg::OnInitDialog(QString& error) {
  ControlSet controls(Form(), kTemplateId);
  serverBox_ = controls.Bind<CGuardComboBox>(kServerBox);
  remove_ = controls.Bind<QPushButton>(kRemoveServer);
  for (std::size_t i = 0; i < info_.size(); ++i) {
    info_[i] = controls.Bind<QLineEdit>(kInfoFieldIds[i]);
  }
  refreshEdit_ = controls.Bind<QLineEdit>(kRefreshEdit);
  refreshSpin_ = controls.Bind<QSpinBox>(kRefreshSpin);
  apply_ = controls.Bind<QPushButton>(kApply);
  languageBox_ = controls.Bind<CGuardComboBox>(kLanguageBox);
  report_ = controls.Bind<QPushButton>(kReportButton);
  close_ = controls.Bind<QPushButton>(kCloseButton);
  tabs_ = controls.Bind<QTabWidget>(kTabs);
  // All controls are checked together so the message names every missing id at once.
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  // The resizable frame and the layout remembered.
  if (!CResizingDlg::OnInitDialog(error)) return false;

  const AccountNames account = GetAccountNames();
  setWindowTitle(windowTitle() + QStringLiteral(" - ") +
                 (account.ntDomain.empty() ? ToQ(account.user)
                                           : ToQ(account.ntDomain) + u'\\' + ToQ(account.user)));
  // Enter belongs to the server box; no button takes it.
  for (QPushButton* button : Form()->findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  for (QLineEdit* field : info_) field->setReadOnly(true);
  serverBox_->setEditable(true);
  serverBox_->setInsertPolicy(QComboBox::NoInsert);
  serverBox_->setDuplicatesEnabled(true);

  MonitorSettings settings;
  // Whether the monitor has its own settings; without them the servers come from the client's
  // list, and the flag later tells SaveMonitorSettings whether the list is the monitor's.
  ownsServerList_ = LoadMonitorSettings(settings);
  if (!ownsServerList_) {
    settings.furtherServers = ReadClientServerList();
    const String local = ReadDefaultServer();
    if (!local.empty()) settings.selectedServer = local;
  }
  // The selected server is added first; without one, the first nonempty further server is
  // selected. For example, with no selection and further servers {"", "a", "b"}, "a" is selected.
  int selected = -1;
  int index = -1;
  if (!settings.selectedServer.empty()) {
    serverBox_->AddUnique(settings.selectedServer, index);
    selected = index;
  }
  for (const String& server : settings.furtherServers) {
    if (server.empty()) continue;
    serverBox_->AddUnique(server, index);
    if (selected < 0) {
      selected = index;
      settings.selectedServer = server;
    }
  }
  serverBox_->setCurrentIndex(selected);

  // The pages, in tab order.
  userPage_ = new CTabPageUser(Module(), *this, manager_.ApplicationName(),
                               manager_.ProgramVersion(), tabs_);
  licensePage_ = new CTabPageLicense(Module(), *this, tabs_);
  configPage_ = new CTabPageConfig(Module(), tabs_);
  // Stops at the first page that fails; its error text becomes the dialog's.
  if (!userPage_->Create(error) || !licensePage_->Create(error) || !configPage_->Create(error)) {
    return false;
  }
  // Any tabs from the template are dropped so only the three pages show, in this order.
  tabs_->clear();
  tabs_->addTab(userPage_, ToQ(platform::LoadText(Module(), kTabTexts[kUserPage])));
  tabs_->addTab(licensePage_, ToQ(platform::LoadText(Module(), kTabTexts[kLicensePage])));
  tabs_->addTab(configPage_, ToQ(platform::LoadText(Module(), kTabTexts[kConfigPage])));
  userPage_->TreeList()->SetOwner(this);
  licensePage_->TreeList()->SetOwner(this);

  report_->hide();
  // The info fields and packets are loaded only when the connect succeeds; otherwise the report
  // button stays hidden.
  if (!settings.selectedServer.empty() && Connect(NormaliseServerName(settings.selectedServer))) {
    currentServer_ = NormaliseServerName(settings.selectedServer);
    InfoFields fields;
    const bool complete = LoadInfoFields(manager_.CurrentServer(), Module(), dateFormat_, fields);
    ShowInfo(fields);
    reportOffered_ = complete && fields.reportOffered;
    if (questions_) LoadPackets(*questions_, packets_);
  }
  UpdateReportButton();

  FillLanguageBox();

  // The edit accepts 0 to 99999, wider than the spin range; UsedRefreshPeriod clamps what is
  // typed.
  refreshEdit_->setValidator(new QIntValidator(0, 99999, refreshEdit_));
  refreshEdit_->setText(QString::number(settings.refreshTime));
  refreshSpin_->setRange(kTimerRange[0], kTimerRange[1]);
  // Clamped, so a stored 5 shows 10 in the spin control while the edit keeps 5.
  refreshSpin_->setValue(std::clamp(settings.refreshTime, kTimerRange[0], kTimerRange[1]));
  apply_->setEnabled(false);

  connect(serverBox_, &CGuardComboBox::Chosen, this, [this](int) { SelectServer(true); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveServer(); });
  connect(refreshEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Only values in range reach the spin control, and with its signals blocked so it does not
    // rewrite the edit while the user types.
    if (ok && value >= kTimerRange[0] && value <= kTimerRange[1]) {
      const QSignalBlocker block(refreshSpin_);
      refreshSpin_->setValue(value);
    }
    // During setup initialised_ is still false, so the text set above does not enable Apply.
    if (initialised_) apply_->setEnabled(true);
  });
  connect(refreshSpin_, &QSpinBox::valueChanged, this, [this](int value) {
    // Writing only a differing text means the edit's textChanged, which enables Apply, fires only
    // on a real change.
    if (refreshEdit_->text() != QString::number(value))
      refreshEdit_->setText(QString::number(value));
  });
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyRefreshPeriod(); });
  connect(languageBox_, &QComboBox::activated, this, [this](int entry) {
    const auto id = languageBox_->itemData(entry).toUInt();
    // Choosing the language already loaded does nothing; any other choice only shows a message
    // here, nothing is reloaded.
    if (id == manager_.LoadedLanguageId()) return;
    CMonitorLicenseMessage message(Module());
    message.ShowMessage(kLanguageNextStart, kLanguageCaption, this);
  });
  connect(report_, &QPushButton::clicked, this, [this] {
    // The timer stays stopped while the report is open and restarts with the period now shown.
    timer_.stop();
    OpenReport();
    StartTimer(RefreshPeriod());
  });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });

  // A page number outside 0 to 2 in the settings falls back to the first page.
  currentPage_ = settings.currentPage >= 0 && settings.currentPage <= 2 ? settings.currentPage : 0;
  // Called before currentChanged is connected, so the first page is not loaded twice.
  ShowPage(currentPage_, false);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab >= 0) ShowPage(tab, false);
  });

  StartTimer(settings.refreshTime);
  initialised_ = true;
  return true;
}

void CZorMonitorDlg::CaptureLayout() {
  using R = _dlgcontrolinfo;
  // Registers how each control follows a resize of the window: the flags say whether it moves or
  // grows along x or y.
  ControlArranger& a = Arranger();
  a.Add(kServerBox, 0, R::kGrowX, true);
  for (int id : {1039, 1011, 1017}) a.Add(id, R::kFirstHalfX, R::kGrowX, true);
  for (int id : {1018, 8000, 8076}) a.Add(id, R::kSecondHalfX, R::kMoveX, false);
  for (int id : {1019, 1012, 8075}) a.Add(id, R::kSecondHalfX, R::kMoveX | R::kGrowX, true);
  a.Add(kTabs, 0, R::kGrowX | R::kGrowY, true);
  for (int id : {1068, 1034, 1023, 8001, 8065, 8066}) a.Add(id, 0, R::kMoveY, false);
  for (int id : {kCloseButton, kReportButton}) a.Add(id, 0, R::kMoveX | R::kMoveY, false);
  a.Add(kLanguageBox, 0, R::kMoveY | R::kGrowX, true);
  a.Add(kRemoveServer, 0, R::kMoveX, false);
}

void CZorMonitorDlg::SaveExtraLayout() {
  // Null until OnInitDialog has created the pages.
  if (userPage_ != nullptr) userPage_->SaveLayout();
  if (licensePage_ != nullptr) licensePage_->SaveLayout();
}

bool CZorMonitorDlg::Connect(const String& name) {
  // The old questions are dropped and the serial advanced first, so the pages reload even if the
  // connect fails.
  questions_.reset();
  ++connectionSerial_;
  const std::int32_t result = manager_.ConnectByName(name, this);
  // A nonzero result or no current server is a failure, and questions_ stays empty.
  if (result != 0 || manager_.CurrentServer() == nullptr) return false;
  questions_ = std::make_unique<CRdsServerQuestions>(*manager_.CurrentServer());
  return true;
}

void CZorMonitorDlg::Disconnect() {
  questions_.reset();
  ++connectionSerial_;
  manager_.CloseServer();
}

void CZorMonitorDlg::ShowInfo(const InfoFields& fields) {
  // In the order of info_ and kInfoFieldIds.
  const String* texts[] = {&fields.serial,  &fields.licenseText, &fields.dongle,
                           &fields.endDate, &fields.info,        &fields.version};
  for (std::size_t i = 0; i < info_.size(); ++i) {
    info_[i]->setText(ToQ(*texts[i]));
    // Moved to the start so long texts show their beginning.
    info_[i]->setCursorPosition(0);
  }
}

void CZorMonitorDlg::UpdateReportButton() {
  report_->setVisible(reportOffered_ && HasReportDialog());
}

void CZorMonitorDlg::Refresh() {
  // A window shown while the server is waited for runs its own event loop, in which the timer
  // may tick again: one refresh at a time.
  if (refreshing_) return;
  refreshing_ = true;
  // Clears refreshing_ on every way out of Refresh.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{refreshing_};
  WaitCursor wait;
  InfoFields fields;
  // Without questions the fields stay default-constructed and are shown that way, emptying them.
  const bool complete = questions_ != nullptr &&
                        LoadInfoFields(manager_.CurrentServer(), Module(), dateFormat_, fields);
  ShowInfo(fields);
  reportOffered_ = complete && fields.reportOffered;
  UpdateReportButton();
  // An aborted question gives an empty packet list rather than stale data.
  if (questions_ != nullptr && !questions_->Aborted()) {
    LoadPackets(*questions_, packets_);
  } else {
    packets_.clear();
  }
  // force reloads the page even with an unchanged serial and leaves the current tab alone.
  ShowPage(currentPage_, true);
}

void CZorMonitorDlg::RefreshByUser() {
  CMonitorRdsServer* server = manager_.CurrentServer();
  // Only a server that was given up on is retried; refreshing_ keeps timer ticks from refreshing
  // during TryAgain's wait.
  if (!refreshing_ && questions_ != nullptr && server != nullptr &&
      server->AbortState() == kStatusGivenUp) {
    // A timer tick in the wait's event loop refreshes nothing meanwhile.
    refreshing_ = true;
    server->TryAgain();
    refreshing_ = false;
  }
  Refresh();
}

void CZorMonitorDlg::ShowPage(int index, bool force) {
  const PageConnection connection = Connection();
  switch (index) {
    case kUserPage:
      userPage_->LoadPage(connection, force);
      break;
    case kLicensePage:
      licensePage_->LoadPage(connection, force);
      break;
    case kConfigPage:
      configPage_->LoadPage(connection, force);
      break;
    default:
      return;
  }
  // A forced call only reloads; otherwise the tab is switched with its signals blocked so
  // currentChanged does not call back here.
  if (force) return;
  if (tabs_->currentIndex() != index) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  currentPage_ = index;
}

bool CZorMonitorDlg::SelectServer(bool fromList) {
  const String candidate = fromList ? serverBox_->GetSelectedText() : serverBox_->GetEditText();
  // The same server, ignoring case, returns false and changes nothing; for example "Alpha" after
  // "alpha".
  if (EqualsNoCase(candidate, currentServer_)) return false;
  currentServer_ = candidate;
  if (!candidate.empty()) {
    const bool connected = Connect(candidate);
    // On success the window is refreshed before the name is added to the box.
    if (connected) Refresh();
    int index = -1;
    serverBox_->AddUnique(candidate, index);
    if (index >= 0) serverBox_->setCurrentIndex(index);
    // A failed connect keeps the typed name in the box but forgets the server and refreshes, which
    // empties the pages.
    if (!connected) {
      currentServer_.clear();
      Disconnect();
      Refresh();
    }
  } else {
    currentServer_.clear();
    Disconnect();
    Refresh();
  }
  return true;
}

void CZorMonitorDlg::RemoveServer() {
  // The timer pauses while the list changes and restarts at the end.
  timer_.stop();
  const String edit = FromQ(serverBox_->lineEdit()->text());
  if (!edit.empty()) {
    const std::vector<String> entries = serverBox_->Entries();
    const std::vector<String> kept = WithoutEntry(entries, edit);
    // Removing a name asks no server: only when the connected server's own entry goes is the
    // connection closed; otherwise the box shows the connected server again.
    const bool removedCurrent = kept.size() < entries.size() && !currentServer_.empty() &&
                                EqualsNoCase(NormaliseServerName(edit), currentServer_);
    // Rebuilt from the kept names, which loses the current index, so the connected server is
    // searched for below.
    serverBox_->clear();
    for (const String& entry : kept) serverBox_->addItem(ToQ(entry));
    int shown = -1;
    if (!removedCurrent && !currentServer_.empty()) {
      for (int i = 0; i < serverBox_->count(); ++i) {
        if (EqualsNoCase(NormaliseServerName(FromQ(serverBox_->itemText(i))), currentServer_)) {
          shown = i;
          break;
        }
      }
    }
    serverBox_->setCurrentIndex(shown);
    // With no match the edit is emptied so the removed name does not linger.
    if (shown < 0) serverBox_->lineEdit()->clear();
    if (removedCurrent) {
      currentServer_.clear();
      Disconnect();
      Refresh();
    }
  }
  // Any removal marks the server list as the monitor's own.
  ownsServerList_ = true;
  StartTimer(RefreshPeriod());
}

int CZorMonitorDlg::RefreshPeriod() const {
  return UsedRefreshPeriod(refreshEdit_->text(), runningPeriod_);
}

int CZorMonitorDlg::UsedRefreshPeriod(const QString& text, int running) {
  // The period that runs is the one shown and stored: below the spin control's range it runs
  // at its lowest, above it at its highest, and an empty or unreadable field keeps the running one.
  bool ok = false;
  const int typed = text.trimmed().toInt(&ok);
  // For example, "" or "abc" keeps the running period, "5" gives 10 and "20000" gives 10000.
  if (!ok) return running;
  return std::clamp(typed, kTimerRange[0], kTimerRange[1]);
}

void CZorMonitorDlg::StartTimer(int seconds) {
  // A period of 0 would refresh without pause and leave the window no time for the user.
  runningPeriod_ = std::clamp(seconds, kTimerRange[0], kTimerRange[1]);
  // QTimer counts in milliseconds.
  timer_.start(runningPeriod_ * 1000);
}

void CZorMonitorDlg::ApplyRefreshPeriod() {
  timer_.stop();
  const int seconds = RefreshPeriod();
  {
    // Blocked so writing the clamped value does not enable Apply again.
    const QSignalBlocker block(refreshEdit_);
    refreshEdit_->setText(QString::number(seconds));
  }
  {
    const QSignalBlocker block(refreshSpin_);
    refreshSpin_->setValue(seconds);
  }
  // Stored at once, apart from the settings written on close.
  WriteRefreshTime(seconds);
  apply_->setEnabled(false);
  StartTimer(seconds);
}

void CZorMonitorDlg::FillLanguageBox() {
  CMonitorLanguageResource language(manager_.LoadedLanguageId());
  LanguageBoxList list(*languageBox_);
  language.FillLanguageList(Module(), list);
}

void CZorMonitorDlg::OnOk() {
  // Only an actual change of server marks the list as the monitor's own.
  if (SelectServer(false)) ownsServerList_ = true;
}

void CZorMonitorDlg::OnCommand(int command) {
  if (command == CGuardTreeListCtrl::kCommandOk) {
    OnOk();
  } else if (command == CGuardTreeListCtrl::kCommandCancel) {
    reject();
  } else if (command == kCommandInfo) {
    OpenInfo();
  }
}

void CZorMonitorDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1:
      OnCommand(kCommandInfo);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnOk();
      // Enter is handled here and never reaches the base dialog, so it never closes the window.
      return;
    case Qt::Key_F5:
      RefreshByUser();
      return;
    default:
      CResizingDlg::keyPressEvent(event);
  }
}

void CZorMonitorDlg::accept() {
  // The dialog never closes on Enter.
  OnOk();
}

void CZorMonitorDlg::SaveAndClose() {
  MonitorSettings settings;
  const int language = languageBox_->currentIndex();
  // With no language selected, kEnglish is saved.
  settings.language = language >= 0 ? languageBox_->itemData(language).toUInt() : kEnglish;
  settings.refreshTime = RefreshPeriod();
  settings.currentPage = currentPage_;
  // The current entry becomes the selected server and every other entry a further server, in box
  // order.
  const int selected = serverBox_->currentIndex();
  for (int i = 0; i < serverBox_->count(); ++i) {
    if (i == selected) {
      settings.selectedServer = FromQ(serverBox_->itemText(i));
    } else {
      settings.furtherServers.push_back(FromQ(serverBox_->itemText(i)));
    }
  }
  SaveMonitorSettings(settings, ownsServerList_);
}

void CZorMonitorDlg::reject() {
  // closing_ makes the save happen once even if reject runs again.
  if (!closing_) {
    closing_ = true;
    timer_.stop();
    SaveAndClose();
  }
  CResizingDlg::reject();
}

void CZorMonitorDlg::closeEvent(QCloseEvent* event) {
  // Ignored so that closing goes through reject, which saves before the base dialog closes.
  event->ignore();
  reject();
}

}  // namespace zor::ui
