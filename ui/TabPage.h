// A page of the main dialog's tab control, built from its template; its controls follow the
// page's size by the same anchoring rules as a dialog's (70 pixels the pair's minimum).
#pragma once

#include <QString>
#include <QWidget>

#include "platform/ResourceModule.h"
#include "ui/ControlArranger.h"

namespace zor::ui {

class CTabPage : public QWidget {
  Q_OBJECT

 public:
  CTabPage(const platform::ResourceModule* module, int templateId, QWidget* parent = nullptr);

  // Loads the template and initialises the page; false with a message.
  bool Create(QString& error);
  QWidget* Form() const { return form_; }
  const platform::ResourceModule* Module() const { return module_; }
  int TemplateId() const { return templateId_; }

 protected:
  virtual bool OnInitPage(QString& error) = 0;
  ControlArranger& Arranger() { return arranger_; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  const platform::ResourceModule* module_;
  int templateId_;
  QWidget* form_ = nullptr;
  ControlArranger arranger_;
};

}  // namespace zor::ui
