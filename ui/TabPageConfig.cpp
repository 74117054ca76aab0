/*
 * Binds the ten read-only fields of the Configuration page from the template. It fills them from
 * the connected server, reloading only when the connection serial changes or force is set, and
 * empties them when the connection is not usable.
 */
#include "ui/TabPageConfig.h"

#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

CTabPageConfig::CTabPageConfig(const platform::ResourceModule* module, QWidget* parent)
    : CTabPage(module, kTemplateId, parent) {}

bool CTabPageConfig::OnInitPage(QString& error) {
  ControlSet controls(Form(), TemplateId());
  for (std::size_t i = 0; i < kConfigControls.size(); ++i) {
    fields_[i] = controls.Bind<QLineEdit>(kConfigControls[i]);
  }
  // If any bound control is missing from the template, the page fails with the set's message.
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  for (QLineEdit* field : fields_) field->setReadOnly(true);
  for (int id : {1165, 1166, 8019, 8020}) {
    // These controls only widen with the page.
    Arranger().Add(id, 0x00, _dlgcontrolinfo::kGrowX, true);
  }
  return true;
}

void CTabPageConfig::Show(const ConfigFields& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields_[i]->setText(ToQ(fields[i]));
    fields_[i]->setCursorPosition(0);
  }
}

void CTabPageConfig::LoadPage(const PageConnection& connection, bool force) {
  // The fields are still null when OnInitPage failed or has not run.
  if (fields_[0] == nullptr) return;
  if (!connection.Usable()) {
    // Clearing the serial makes the next usable connection load rather than be skipped as already
    // shown.
    connectionSerial_ = 0;
    Show(ConfigFields());
    return;
  }
  if (connection.serial == connectionSerial_ && !force) return;
  connectionSerial_ = connection.serial;
  ConfigFields fields;
  LoadConfigFields(*connection.questions, connection.server->Generation(), Module(), fields);
  Show(fields);
}

}  // namespace zor::ui
