/*
 * Builds the License page. The upper tree list is backed by a LicenseListModel whose rows are
 * built from pool, system and module maps loaded through the connection, and the lower list shows
 * the holders of the selected item. A reload keeps the selected item by key and keeps the first
 * visible row. selectionOn_ mutes the selection handler while rows are reset or sorted, so passing
 * selections do not query holders. F5 and Delete in either list reach the base class's filter, and
 * Delete removes a holder's connection.
 */
#include "ui/TabPageLicense.h"

#include <QApplication>
#include <QHeaderView>

#include "serverdata/LicenseDataLoader.h"
#include "ui/GuardImageList.h"
#include "ui/QtText.h"
#include "ui/RemoveConnection.h"
#include "ui/logic/ListSorting.h"

namespace zor::ui {
namespace {

// Header text ids, in column order.
constexpr int kColumnTexts[] = {1030, 1016, 1029, 1008, 1017, 1023};
// Wide enough for the headers and the usual names, so that a first start shows whole texts.
const std::vector<int> kDefaultWidths = {230, 50, 150, 110, 120, 70};

// Holds the wait cursor for a scope and restores it on every return path.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CTabPageLicense::CTabPageLicense(const platform::ResourceModule* module, PageHost& host,
                                 QWidget* parent)
    : CTabPagePacketing(module, kTemplateId,
                        Names{&settings::kLicenseListWidths, &settings::kLicenseListSort,
                              &settings::kLicenseListHeights, 6, kTreeList, kHolderList},
                        parent),
      host_(host) {}

bool CTabPageLicense::OnInitPage(QString& error) {
  if (!CTabPagePacketing::OnInitPage(error)) return false;
  model_ = new LicenseListModel(Module(), this);
  model_->SetImages(MakeImageList(Module(), {8108, 8106, 8102, 8101, 8105, 8103}));
  QStringList headers;
  for (int id : kColumnTexts) headers << ToQ(platform::LoadText(Module(), id));
  model_->SetColumns(headers, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                               Qt::AlignHCenter, Qt::AlignHCenter});
  TreeList()->setModel(model_);
  // The indicator shows the sort state that the base class restored from the settings.
  TreeList()->header()->setSortIndicator(Sort().column, Sort().order == SortState::kAscending
                                                            ? Qt::AscendingOrder
                                                            : Qt::DescendingOrder);
  // Runs after setModel, so the header has the columns to size. Saved widths replace these
  // defaults.
  ApplyWidths(kDefaultWidths);
  holderImages_ = MakeImageList(Module(), {8099, 8098, 8095});

  connect(TreeList()->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByColumn(column); });
  // Whatever moves the current row (a click, a key, a reload) moves the lower pane with it.
  connect(TreeList()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnSelectionChanged(); });
  // Both lists send F5 and Delete to the base class's filter, which refreshes through the host or
  // calls OnDeleteKey.
  TakeListKeys(host_, {TreeList(), LowerList()});
  return true;
}

void CTabPageLicense::Clear() {
  model_->Reset({});
  LowerList()->clear();
  // With no shown item, the next selection always reloads the holders.
  shownItem_.reset();
}

void CTabPageLicense::LoadPage(const PageConnection& connection, bool force) {
  if (model_ == nullptr) return;
  if (!connection.Usable()) {
    connectionSerial_ = 0;
    // Dropping the old connection keeps ShowHolders and OnDeleteKey from using its server.
    connection_ = PageConnection();
    Clear();
    return;
  }
  if (connection.serial == connectionSerial_ && !force) return;
  connectionSerial_ = connection.serial;
  connection_ = connection;
  // Muted so the model reset and the row reselection below do not each query holders.
  selectionOn_ = false;
  WaitCursor wait;

  // The row's key is taken before the reload, because row numbers can change.
  std::optional<LicenseRowKey> selectedKey;
  if (const LicenseItem* selected = model_->Row(TreeList()->SelectedRow())) {
    selectedKey = KeyOf(*selected);
  }
  const int firstVisible = TreeList()->FirstVisibleRow();

  bool changed = true;
  // Only this generation's loader reports whether anything changed. For the others changed stays
  // true and the rows are always rebuilt.
  if (connection.server->Generation() == 3) {
    changed = LoadLicenseData(*connection.questions, host_.Names(), host_.Packets(), pools_,
                              systems_, modules_);
  } else {
    LoadLicenseDataItemwise(*connection.questions, host_.Names(), host_.Packets(), pools_, systems_,
                            modules_);
  }
  if (connection.questions->Aborted()) {
    Clear();
    selectionOn_ = true;
    return;
  }
  std::vector<LicenseItem> rows = BuildLicenseRows(pools_, systems_, modules_);
  // A full reset happens when the data changed or nothing is shown yet. Otherwise Update refreshes
  // the rows in place and the selection stays.
  if (changed || model_->Rows().empty()) {
    model_->Reset(std::move(rows));
    // Sorting is enabled first, so the SelectRow calls below reach OnSelectionChanged.
    if (model_->rowCount() > 1) model_->Sort(Sort());
    selectionOn_ = true;
    const auto row = selectedKey ? FindLicenseRow(model_->Rows(), *selectedKey) : std::nullopt;
    if (row) {
      // The same key was shown before, so it is cleared to make the handler reload that item's
      // holders with the new data.
      shownItem_.reset();
      TreeList()->SelectRow(static_cast<int>(*row));
    } else if (!shownItem_ || !FindLicenseRow(model_->Rows(), *shownItem_)) {
      // Nothing was selected, or the item shown is gone: the first row shows its holders.
      shownItem_.reset();
      LowerList()->clear();
      TreeList()->SelectRow(0);
    }
    // The view goes back to the row that was at the top before the reload.
    TreeList()->ShowRowAtTop(firstVisible);
  } else {
    model_->Update(rows);
    selectionOn_ = true;
  }
  TreeList()->viewport()->update();
}

void CTabPageLicense::SortByColumn(int column) {
  SortState state = Sort();
  // When ApplyHeaderClick returns false, the order and the indicator stay as they are.
  if (!ApplyHeaderClick(state, column, model_->Rows().size())) return;
  sortState_ = state;
  WaitCursor wait;
  // Rows move while sorting, so the handler is muted to keep the current-row changes from
  // reloading holders.
  selectionOn_ = false;
  model_->Sort(sortState_);
  selectionOn_ = true;
  TreeList()->header()->setSortIndicator(
      sortState_.column,
      sortState_.order == SortState::kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CTabPageLicense::OnSelectionChanged() {
  if (!selectionOn_) return;
  const LicenseItem* item = model_->Row(TreeList()->SelectedRow());
  // The handler returns early when the selected row has the key already shown, for example after a
  // reload that left the same item selected.
  if (item == nullptr || (shownItem_ && *shownItem_ == KeyOf(*item))) return;
  shownItem_ = KeyOf(*item);
  ShowHolders(*item);
}

void CTabPageLicense::ShowHolders(const LicenseItem& item) {
  LowerList()->clear();
  DetailContext context;
  // Without a usable connection the server is null.
  context.server = connection_.Usable() ? connection_.server : nullptr;
  context.texts = Module();
  context.names = host_.Names();
  context.dateFormat = host_.DateFormat();
  WaitCursor wait;
  const LicenseItem copy = item;  // the row may change while the server is asked
  for (const DetailLine& line : ItemHolders(copy, context)) {
    auto* row = new QTreeWidgetItem(LowerList(), QStringList{ToQ(line.text)});
    // Only indexes within the three holder icons get an image, and other lines show text only.
    if (line.image >= 0 && line.image < static_cast<int>(holderImages_.size())) {
      row->setIcon(0, holderImages_[static_cast<std::size_t>(line.image)]);
    }
    // The connection id is kept on the row for OnDeleteKey.
    row->setData(0, Qt::UserRole, line.connectionId);
  }
  LowerList()->resizeColumnToContents(0);
}

void CTabPageLicense::OnDeleteKey() {
  QTreeWidgetItem* row = LowerList()->currentItem();
  if (row == nullptr) return;
  // Reads the id that ShowHolders stored on the current holder row.
  RemoveConnection(Module(), connection_, row->data(0, Qt::UserRole).toInt(), false, this, host_);
}

}  // namespace zor::ui
