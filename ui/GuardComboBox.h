// The server box: an editable combo box whose entries are normalised server names, unique without
// regard to case, and whose drop-down list is as wide as its longest entry.
#pragma once

#include <QComboBox>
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

 private:
  int baseDropWidth_ = 0;
};

}  // namespace zor::ui
