/*
 * Fills the User page with the server's connections and the details of the current one. On init it
 * builds the model with its headers, icons and restored sort indicator, then hooks header clicks,
 * current-row changes and the list keys. LoadPage reloads the records only when the connection's
 * serial changes or a reload is forced, and keeps the selected row by connection id and computer
 * name as well as the scroll position. Each change of current row refills the lower pane unless
 * the same record is already shown. selectionOn_ mutes that handler while the model is reset or
 * sorted, and Delete acts on the record last shown.
 */
#include "ui/TabPageUser.h"

#include <QApplication>
#include <QHeaderView>

#include "serverdata/ConnectionLoader.h"
#include "ui/GuardImageList.h"
#include "ui/QtText.h"
#include "ui/RemoveConnection.h"
#include "ui/logic/DetailLines.h"
#include "ui/logic/ListSorting.h"

namespace zor::ui {
namespace {

// Text ids of the column headers in display order; their count matches the five alignments below
// and the column count of 5 given to the base.
constexpr int kColumnTexts[] = {1010, 1015, 1021, 1024, 1025};
// Wide enough for the headers and the usual names, so that a first start shows whole texts.
const std::vector<int> kDefaultWidths = {180, 110, 90, 120, 150};

// Sets the busy cursor for its lifetime; the destructor restores it on every return, early ones
// included.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CTabPageUser::CTabPageUser(const platform::ResourceModule* module, PageHost& host,
                           String monitorTitle, String monitorVersion, QWidget* parent)
    : CTabPagePacketing(module, kTemplateId,
                        Names{&settings::kUserListWidths, &settings::kUserListSort,
                              &settings::kUserListHeights, 5, kTreeList, kDetailList},
                        parent),
      host_(host),
      monitorTitle_(std::move(monitorTitle)),
      monitorVersion_(std::move(monitorVersion)) {}

bool CTabPageUser::OnInitPage(QString& error) {
  // TreeList and LowerList come from the base's init, so nothing below may run if it fails.
  if (!CTabPagePacketing::OnInitPage(error)) return false;
  // The model exists only after a successful init, which is why LoadPage returns at once while
  // model_ is null.
  model_ = new UserListModel(host_.DateFormat(), this);
  model_->SetImages(MakeImageList(Module(), {8099, 8098, 8095, 8096, 8097}));
  QStringList headers;
  for (int id : kColumnTexts) headers << ToQ(platform::LoadText(Module(), id));
  model_->SetColumns(headers, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                               Qt::AlignHCenter});
  TreeList()->setModel(model_);
  // Only marks the restored sort on the header; the rows themselves are sorted by LoadPage after
  // each reload.
  TreeList()->header()->setSortIndicator(Sort().column, Sort().order == SortState::kAscending
                                                            ? Qt::AscendingOrder
                                                            : Qt::DescendingOrder);
  // Called after setModel, so the header already has its five sections when the widths are set.
  ApplyWidths(kDefaultWidths);
  // Indexed by DetailLine::image; OnSelectionChanged gives no icon to a line whose index falls
  // outside this list.
  detailImages_ = MakeImageList(Module(), {8099, 8098, 8095, 8096, 8097, 8112, 8109, 8110, 8094,
                                           8107, 8100, 8104, 8108, 8106, 8102, 8101, 8105, 8103});
  connect(TreeList()->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByColumn(column); });
  // Whatever moves the current row (a click, a key, a reload) moves the lower pane with it.
  connect(TreeList()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnSelectionChanged(); });
  TakeListKeys(host_, {TreeList()});
  return true;
}

void CTabPageUser::Clear() {
  model_->Reset({});
  LowerList()->clear();
  shownRecord_.reset();
}

void CTabPageUser::LoadPage(const PageConnection& connection, bool force) {
  if (model_ == nullptr) return;
  // Zeroing the serial makes the next usable connection reload even if it carries the serial last
  // shown.
  if (!connection.Usable()) {
    connectionSerial_ = 0;
    connection_ = PageConnection();
    Clear();
    return;
  }
  // The same serial means the records are already loaded; a forced call, such as the timer's
  // refresh, reloads anyway.
  if (connection.serial == connectionSerial_ && !force) return;
  connectionSerial_ = connection.serial;
  connection_ = connection;
  // Off while the model is reset and sorted, so currentChanged does not fill the lower pane with
  // rows that are about to move.
  selectionOn_ = false;
  WaitCursor wait;

  // The selection is kept by connection id and computer name, not by row number, because a reload
  // may reorder or drop rows.
  std::optional<std::pair<std::int32_t, String>> selectedKey;
  if (const _zoruserdata* selected = model_->Row(TreeList()->SelectedRow())) {
    selectedKey.emplace(selected->connectionId, selected->computer);
  }
  // Restored after the reselect so the view keeps its scroll position instead of jumping to the
  // selected row.
  const int firstVisible = TreeList()->FirstVisibleRow();

  std::vector<_zoruserdata> records;
  // The server's generation picks the loader; only the itemwise one receives the monitor's title
  // and version.
  if (connection.server->Generation() == 3) {
    LoadConnections(*connection.questions, records);
  } else {
    LoadConnectionsItemwise(*connection.questions, MonitorIdentity{monitorTitle_, monitorVersion_},
                            records);
  }
  // An aborted question may leave the records partial, so the page is emptied instead and the
  // handler turned back on.
  if (connection.questions->Aborted()) {
    Clear();
    selectionOn_ = true;
    return;
  }
  model_->Reset(std::move(records));
  // Lists of zero or one row need no sorting.
  if (model_->rowCount() > 1) model_->Sort(Sort());
  selectionOn_ = true;
  // Cleared so the reselected row fills the lower pane again even when it holds the same record as
  // before.
  shownRecord_.reset();
  // Falls back to the first row, or to -1 for an empty list; for example, if the old selection
  // vanished from a list of three, row 0 is selected.
  int select = model_->rowCount() > 0 ? 0 : -1;
  if (selectedKey) {
    const auto& rows = model_->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].connectionId == selectedKey->first &&
          EqualsNoCase(rows[i].computer, selectedKey->second)) {
        select = static_cast<int>(i);
        break;
      }
    }
  }
  // With no row to select, currentChanged may leave the old details in place, so they are cleared
  // here.
  if (select < 0) LowerList()->clear();
  TreeList()->SelectRow(select);
  TreeList()->ShowRowAtTop(firstVisible);
}

void CTabPageUser::SortByColumn(int column) {
  SortState state = Sort();
  // ApplyHeaderClick works out the new column and order from the click and the row count; false
  // leaves the sort as it is.
  if (!ApplyHeaderClick(state, column, model_->Rows().size())) return;
  sortState_ = state;
  WaitCursor wait;
  // The sort moves persistent indexes and with them the current index, so the handler is muted
  // rather than refilling the pane for the same record.
  selectionOn_ = false;
  model_->Sort(sortState_);
  selectionOn_ = true;
  TreeList()->header()->setSortIndicator(
      sortState_.column,
      sortState_.order == SortState::kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CTabPageUser::OnSelectionChanged() {
  if (!selectionOn_) return;
  const _zoruserdata* record = model_->Row(TreeList()->SelectedRow());
  // The null check covers having no current row; the equality check skips the rebuild when the
  // same record stays current, for example after a sort.
  if (record == nullptr || (shownRecord_ && *shownRecord_ == *record)) return;
  shownRecord_ = *record;
  LowerList()->clear();
  DetailContext context;
  context.server = connection_.Usable() ? connection_.server : nullptr;
  context.texts = Module();
  context.names = host_.Names();
  context.dateFormat = host_.DateFormat();
  WaitCursor wait;
  const _zoruserdata copy = *record;  // the row may change while the server is asked
  for (const DetailLine& line : ConnectionDetails(copy, context)) {
    auto* row = new QTreeWidgetItem(LowerList(), QStringList{ToQ(line.text)});
    if (line.image >= 0 && line.image < static_cast<int>(detailImages_.size())) {
      row->setIcon(0, detailImages_[static_cast<std::size_t>(line.image)]);
    }
  }
  // Sized once every line is added, so the single column fits the widest detail text.
  LowerList()->resizeColumnToContents(0);
}

void CTabPageUser::OnDeleteKey() {
  // The connection whose details the pane shows, which is the current row's.
  if (!shownRecord_) return;
  // Taken by value so the values passed below stay fixed even if shownRecord_ is reset while
  // RemoveConnection runs.
  const _zoruserdata record = *shownRecord_;
  // Both monitor kinds count as monitors; every other kind is passed as not a monitor.
  const bool isMonitor =
      record.kind == _zoruserdata::kThisMonitor || record.kind == _zoruserdata::kOtherMonitor;
  RemoveConnection(Module(), connection_, record.connectionId, isMonitor, this, host_);
}

}  // namespace zor::ui
