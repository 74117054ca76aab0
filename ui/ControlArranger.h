// The anchoring rules of one form (a dialog's or a tab page's) and their application to its
// controls, found once by id.
#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "ui/logic/ControlLayout.h"

namespace zor::ui {

class ControlArranger {
 public:
  // The controls' present geometry becomes the captured one, at the form's present size.
  void Begin(QWidget* form);
  // Registers a rule for the control (found by id in the form); without recordSize the control
  // is only moved. A control the form does not have is skipped.
  void Add(int controlId, std::uint8_t share, std::uint8_t anchor, bool recordSize);
  // Places the controls for the form's size; true when any was placed.
  bool Arrange(int width, int height, std::int32_t pairMinimum);
  QWidget* Control(int controlId) const;
  int InitialWidth() const { return initialWidth_; }
  int InitialHeight() const { return initialHeight_; }

 private:
  QWidget* form_ = nullptr;
  int initialWidth_ = 0;
  int initialHeight_ = 0;
  std::vector<_dlgcontrolinfo> rules_;
  std::map<int, QWidget*> controls_;
};

// The primary screen's size in pixels, taken once per process.
QSize PrimaryScreenSize();

}  // namespace zor::ui
