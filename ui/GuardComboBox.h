// The server box: an editable combo box whose entries are normalised server names, unique without
// regard to case, and whose drop-down list is as wide as its longest entry.
#pragma once

#include <QComboBox>
#include <QFocusEvent>
#include <vector>

#include "foundation/String.h"

namespace zor::ui {

class CGuardComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CGuardComboBox(QWidget* parent = nullptr);

  // Adds the normalised text unless an equal entry exists: its index, or -1 with index the last
  // equal entry.
  int AddUnique(StringView text, int& index);
  // The selected entry's text, normalised; empty when none is selected.
  String GetSelectedText() const;
  // The edit field's text, normalised.
  String GetEditText() const;
  std::vector<String> Entries() const;

  void showPopup() override;

 signals:
  // An entry chosen from the list (or by the keyboard in the closed box). Unlike activated, not
  // sent when the focus leaves an edit text that equals an entry: leaving the box (for its Remove
  // button, say) chooses nothing.
  void Chosen(int index);

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int baseDropWidth_ = 0;
  bool leaving_ = false;
};

}  // namespace zor::ui
