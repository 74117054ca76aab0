/*
 * Holds anchoring rules for the controls of one form and applies them through ArrangeControls.
 * Begin must come first: it records the form and its size as the base that later sizes are
 * compared with, and it drops earlier rules. Add finds a control by its id property and captures
 * its geometry. Arrange computes placements and moves or resizes the widgets.
 */
#include "ui/ControlArranger.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/TemplateLoader.h"

namespace zor::ui {

void ControlArranger::Begin(QWidget* form) {
  form_ = form;
  rules_.clear();
  controls_.clear();
  // A null form gives a 0x0 base, and Add then does nothing.
  initialWidth_ = form ? form->width() : 0;
  initialHeight_ = form ? form->height() : 0;
}

void ControlArranger::Add(int controlId, std::uint8_t share, std::uint8_t anchor, bool recordSize) {
  if (form_ == nullptr) return;
  QWidget* control = nullptr;
  // Every Add searches all descendants, and the first child with the id wins when ids repeat.
  for (QWidget* child : form_->findChildren<QWidget*>()) {
    const QVariant id = child->property(kControlIdProperty);
    if (id.isValid() && id.toInt() == controlId) {
      control = child;
      break;
    }
  }
  if (control == nullptr) return;
  _dlgcontrolinfo rule;
  rule.controlId = controlId;
  const QRect g = control->geometry();
  rule.captured = ControlRect{g.x(), g.y(), recordSize ? g.width() : 0, g.height()};
  rule.share = share;
  rule.anchor = anchor;
  rules_.push_back(rule);
  // Adding the same id twice appends a second rule, while the map keeps one widget per id.
  controls_[controlId] = control;
}

bool ControlArranger::Arrange(int width, int height, std::int32_t pairMinimum) {
  const auto placements =
      ArrangeControls(rules_, initialWidth_, initialHeight_, width, height, pairMinimum,
                      [this](std::int32_t id) -> std::optional<std::int32_t> {
                        const auto it = controls_.find(id);
                        if (it == controls_.end()) return std::nullopt;
                        return it->second->height();
                      });
  for (const ControlPlacement& p : placements) {
    QWidget* control = controls_[p.controlId];
    if (p.sized) {
      control->setGeometry(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
    } else {
      control->move(p.rect.x, p.rect.y);
    }
  }
  return !placements.empty();
}

QWidget* ControlArranger::Control(int controlId) const {
  const auto it = controls_.find(controlId);
  return it == controls_.end() ? nullptr : it->second;
}

QSize PrimaryScreenSize() {
  // The size is read on the first call and kept for the process, so later screen changes are not
  // seen; with no primary screen it stays 0x0.
  static const QSize size = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(0, 0);
  }();
  return size;
}

}  // namespace zor::ui
