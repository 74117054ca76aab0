// The Configuration page: ten settings of the connected server in read-only fields.
#pragma once

#include <QLineEdit>
#include <array>

#include "ui/PageHost.h"
#include "ui/TabPage.h"
#include "ui/logic/ServerFacts.h"

namespace zor::ui {

class CTabPageConfig : public CTabPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8001;

  explicit CTabPageConfig(const platform::ResourceModule* module, QWidget* parent = nullptr);

  void LoadPage(const PageConnection& connection, bool force);
  QLineEdit* Field(std::size_t index) const { return fields_[index]; }

 protected:
  bool OnInitPage(QString& error) override;

 private:
  void Show(const ConfigFields& fields);

  std::array<QLineEdit*, 10> fields_{};
  std::uint64_t connectionSerial_ = 0;
};

}  // namespace zor::ui
