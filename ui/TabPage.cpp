#include "ui/TabPage.h"

#include <QResizeEvent>

#include "ui/TemplateLoader.h"

namespace zor::ui {

CTabPage::CTabPage(const platform::ResourceModule* module, int templateId, QWidget* parent)
    : QWidget(parent), module_(module), templateId_(templateId) {}

bool CTabPage::Create(QString& error) {
  form_ = LoadTemplate(module_, templateId_, this, error);
  if (form_ == nullptr) return false;
  form_->move(0, 0);
  resize(form_->size());
  arranger_.Begin(form_);
  return OnInitPage(error);
}

void CTabPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (form_ == nullptr) return;
  form_->setGeometry(rect());
  // The tab control sizes a page it has not shown yet to nothing first: arranged then, the panes
  // would lose the proportion of their heights (the one restored from the settings, too).
  if (width() <= 0 || height() <= 0) return;
  arranger_.Arrange(width(), height(), kPagePairMinimum);
}

}  // namespace zor::ui
