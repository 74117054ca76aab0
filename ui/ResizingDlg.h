// A dialog with a resizable frame: its controls follow the frame by their anchoring rules, it
// cannot be made smaller than it started, it has a size grip, and its size or maximised state is
// remembered with its position.
#pragma once

#include <QSizeGrip>

#include "ui/BaseDlg.h"
#include "ui/ControlArranger.h"

namespace zor::ui {

class CResizingDlg : public CBaseDlg {
  Q_OBJECT

 public:
  static constexpr int kSizeGripId = 1111;

  CResizingDlg(const platform::ResourceModule* module, int templateId, int iconId, int titleTextId,
               QWidget* owner);

  // Shows the dialog as its remembered placement says: maximised or normal.
  void ShowAsRemembered();
  bool RememberedMaximised() const { return rememberedMaximised_; }

 protected:
  bool OnInitDialog(QString& error) override;
  // Fills the control table (Arranger().Add ...).
  virtual void CaptureLayout() = 0;
  // After the controls were arranged for a new size: the width and height change from the start.
  virtual void AfterResize(int /*dx*/, int /*dy*/) {}
  // The dialog's further layout values (list columns), saved with its size.
  virtual void SaveExtraLayout() {}
  void SaveLayout() override;
  void resizeEvent(QResizeEvent* event) override;

  ControlArranger& Arranger() { return arranger_; }

 private:
  void RestoreSize();
  void SaveSize();

  ControlArranger arranger_;
  QSizeGrip* grip_ = nullptr;
  bool rememberedMaximised_ = false;
};

}  // namespace zor::ui
