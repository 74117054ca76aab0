// Dialog templates and icons of the language module: templates are Qt Designer forms stored as
// "templates/<id>.ui", their controls carry their numeric id in the property "controlId".
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/ResourceModule.h"

class QCursor;

namespace zor::ui {

inline constexpr char kControlIdProperty[] = "controlId";

// The form of the template, made a child of parent; nullptr with a message when the module has no
// such template or it cannot be read.
QWidget* LoadTemplate(const platform::ResourceModule* module, int templateId, QWidget* parent,
                      QString& error);

// The icon of id in the module, drawn from its SVG image; a null icon when there is none.
QIcon ModuleIcon(const platform::ResourceModule* module, int iconId);
// The cursor of id (hot spot in its middle); the given shape when the module has none.
QCursor ModuleCursor(const platform::ResourceModule* module, int cursorId,
                     Qt::CursorShape fallback);

// The controls of one loaded template by id, looked up once. Bind notes ids that are missing or
// of another kind, so that a damaged template is reported as a whole.
class ControlSet {
 public:
  ControlSet(QWidget* form, int templateId);

  template <typename T>
  T* Bind(int id) {
    QWidget* widget = Find(id);
    T* control = qobject_cast<T*>(widget);
    if (control == nullptr) missing_.push_back(id);
    return control;
  }
  // Any widget of the id, or nullptr (not noted as missing).
  QWidget* Find(int id) const;

  bool Complete() const { return missing_.empty(); }
  // "The dialog template N has no control M, ...": the message of an incomplete set.
  QString MissingText() const;

 private:
  int templateId_;
  std::map<int, QWidget*> byId_;
  std::vector<int> missing_;
};

}  // namespace zor::ui
