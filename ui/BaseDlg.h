// The base of every dialog of the monitor: its form, icon and title from the language module, and
// its position remembered per screen size when it asks for that.
#pragma once

#include <QDialog>
#include <QString>

#include "app/LayoutSettings.h"
#include "platform/ResourceModule.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

class CBaseDlg : public QDialog {
  Q_OBJECT

 public:
  CBaseDlg(const platform::ResourceModule* module, int templateId, int iconId, int titleTextId,
           bool rememberLayout, QWidget* owner);

  // Loads the template into the dialog and initialises it; false with a message when the
  // template or one of its controls is missing.
  bool Create(QString& error);
  QWidget* Form() const { return form_; }
  const platform::ResourceModule* Module() const { return module_; }
  int TemplateId() const { return templateId_; }

  // "Dlg<template id>" unless the dialog has its own.
  QString LayoutName() const;
  void SetLayoutName(const QString& name) { layoutName_ = name; }
  // The settings of this dialog's layout on the present screen size.
  LayoutStore OpenLayoutKey() const;

  void done(int result) override;

 protected:
  // Binds the template's controls and fills them; false with a message.
  virtual bool OnInitDialog(QString& error);
  // Before the dialog ends with a remembered layout: the position (a resizing dialog its size
  // first).
  virtual void SaveLayout();
  void RestorePosition();
  // The template's OK (id 1) and Cancel (id 2) buttons end the dialog through accept and reject.
  void ConnectOkCancel(const ControlSet& controls);
  void SavePosition();
  void resizeEvent(QResizeEvent* event) override;

 private:
  const platform::ResourceModule* module_;
  int templateId_;
  int iconId_;
  int titleTextId_;
  bool rememberLayout_;
  QString layoutName_;
  QWidget* form_ = nullptr;
};

}  // namespace zor::ui
