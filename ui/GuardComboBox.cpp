/*
 * Forwards activated as Chosen except while focus leaves, which is marked by leaving_ around the
 * base handler. AddUnique runs zor::AddUnique on a snapshot of the item texts and appends the
 * entry it added. The text getters return normalised server names, and showPopup widens the list
 * to fit its longest entry.
 */
#include "ui/GuardComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

#include "ui/QtText.h"
#include "ui/logic/ServerNameList.h"

namespace zor::ui {

CGuardComboBox::CGuardComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this](int index) {
    // An activated sent from inside focusOutEvent is dropped here.
    if (!leaving_) emit Chosen(index);
  });
}

void CGuardComboBox::focusOutEvent(QFocusEvent* event) {
  // The edit's end of editing comes from here, and with it Qt's activated for a matching text.
  leaving_ = true;
  QComboBox::focusOutEvent(event);
  leaving_ = false;
}

std::vector<String> CGuardComboBox::Entries() const {
  std::vector<String> entries;
  entries.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) entries.push_back(FromQ(itemText(i)));
  return entries;
}

int CGuardComboBox::AddUnique(StringView text, int& index) {
  std::vector<String> entries = Entries();
  // A non-negative result means the entry was appended to the snapshot, so it is taken from its
  // end.
  const int result = zor::AddUnique(entries, text, index);
  if (result >= 0) {
    // The edit text stays as typed while an entry is appended.
    const QString edit = isEditable() ? lineEdit()->text() : QString();
    addItem(ToQ(entries.back()));
    if (isEditable()) lineEdit()->setText(edit);
  }
  return result;
}

String CGuardComboBox::GetSelectedText() const {
  const int index = currentIndex();
  if (index < 0) return {};
  return NormaliseServerName(FromQ(itemText(index)));
}

String CGuardComboBox::GetEditText() const {
  return NormaliseServerName(FromQ(isEditable() ? lineEdit()->text() : currentText()));
}

void CGuardComboBox::showPopup() {
  // The list width at the first popup becomes the base, and is at least 1.
  if (baseDropWidth_ == 0) baseDropWidth_ = std::max(1, view()->width());
  const QFontMetrics metrics(font());
  int widest = 0;
  for (int i = 0; i < count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
  // This leaves 16 pixels beyond the widest text: widest 200 with base 150 sets 216, while widest
  // 100 changes nothing. The minimum width is never lowered again.
  if (widest + 16 > baseDropWidth_) view()->setMinimumWidth(widest + 16);
  QComboBox::showPopup();
}

}  // namespace zor::ui
