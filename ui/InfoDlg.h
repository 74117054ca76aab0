// The information dialog: the program's name and version, and two links opened by the desktop.
#pragma once

#include <QLabel>

#include "ui/BaseDlg.h"

namespace zor::ui {

// A static text used as a link: underlined, green until it was opened once, red after; a link
// nothing could open stays green and says so.
class CUrlCtrl : public QObject {
  Q_OBJECT

 public:
  CUrlCtrl(QLabel* label, QString target, const platform::ResourceModule* module);
  bool Visited() const { return visited_; }
  QString Target() const { return target_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Paint();
  QLabel* label_;
  QString target_;
  const platform::ResourceModule* module_;
  bool visited_ = false;
};

class CMonitorInfoDlg : public CBaseDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 181;
  static constexpr int kDescription = 1072;
  static constexpr int kVersion = 1020;
  static constexpr int kMailLink = 1134;
  static constexpr int kWebLink = 1135;

  // version: the program's FileVersion, empty when it has none.
  CMonitorInfoDlg(const platform::ResourceModule* module, QString version, QWidget* parent);
  QLabel* Description() const { return description_; }
  QLabel* VersionLine() const { return versionLine_; }
  CUrlCtrl* Mail() const { return mail_; }
  CUrlCtrl* Web() const { return web_; }

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  QString version_;
  QLabel* description_ = nullptr;
  QLabel* versionLine_ = nullptr;
  CUrlCtrl* mail_ = nullptr;
  CUrlCtrl* web_ = nullptr;
};

}  // namespace zor::ui
