/*
 * Reads Qt Designer forms and SVG images out of the language module. LoadTemplate fetches the
 * form's bytes from the module's bundle and builds the widgets with a loader that also knows the
 * two guarded control classes, reporting a readable error when the entry is missing or cannot be
 * parsed. Icons and cursors are rendered from the module's SVG data, falling back to a null icon
 * or a given cursor shape. ControlSet indexes a loaded form's widgets by their control id
 * property, so that a dialog can bind all its controls and check them in one pass.
 */
#include "ui/TemplateLoader.h"

#include <QBuffer>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QSvgRenderer>
#include <QUiLoader>
#include <string>

#include "ui/GuardComboBox.h"
#include "ui/GuardTreeListCtrl.h"

namespace zor::ui {
namespace {

// The loader knows the program's own controls by their class names in the templates.
class TemplateUiLoader final : public QUiLoader {
 public:
  using QUiLoader::QUiLoader;
  // Only the two own classes are built here; every other class name goes to the standard loader.
  // The object name is set so these widgets are found by name like standard ones.
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* widget = nullptr;
    if (className == QLatin1String("CGuardComboBox")) {
      widget = new CGuardComboBox(parent);
    } else if (className == QLatin1String("CGuardTreeListCtrl")) {
      widget = new CGuardTreeListCtrl(parent);
    } else {
      return QUiLoader::createWidget(className, parent, name);
    }
    widget->setObjectName(name);
    return widget;
  }
};

QString ModuleName(const platform::ResourceModule* module) {
  // Names the module in error texts; a null module shows as "(none)".
  return module ? QString::fromStdString(module->Path()) : QStringLiteral("(none)");
}

QByteArray SvgOf(const platform::ResourceModule* module, int id) {
  if (module == nullptr) return {};
  const auto data = module->Icon(id);
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                 static_cast<qsizetype>(data.size()));
}

QPixmap Render(QSvgRenderer& renderer, int size) {
  // Filled with transparency first, because a new pixmap's content is undefined and the image may
  // not cover all of it.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

QWidget* LoadTemplate(const platform::ResourceModule* module, int templateId, QWidget* parent,
                      QString& error) {
  // For example, template 8002 is read from "templates/8002.ui".
  const std::string entry = "templates/" + std::to_string(templateId) + ".ui";
  std::span<const std::byte> data;
  // A result of 0 from Find means found; any other result, or a null module, gives the
  // missing-template message.
  if (module == nullptr || module->Bundle().Find(entry, data) != 0) {
    error = QStringLiteral("The language module '%1' has no dialog template %2.")
                .arg(ModuleName(module))
                .arg(templateId);
    return nullptr;
  }
  // Copied into an array of its own because QBuffer reads from a QByteArray that has to outlive
  // the load.
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TemplateUiLoader loader;
  QWidget* form = loader.load(&buffer, parent);
  if (form == nullptr) {
    // The loader's own error string is appended so the message says why the form could not be
    // built.
    error = QStringLiteral("The dialog template %1 of the language module '%2' cannot be read: %3")
                .arg(templateId)
                .arg(ModuleName(module), loader.errorString());
  }
  return form;
}

QIcon ModuleIcon(const platform::ResourceModule* module, int iconId) {
  const QByteArray svg = SvgOf(module, iconId);
  if (svg.isEmpty()) return {};
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QIcon icon;
  // Four sizes are added so that Qt can pick a sharp pixmap for each use instead of scaling a
  // single one.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Render(renderer, size));
  return icon;
}

QCursor ModuleCursor(const platform::ResourceModule* module, int cursorId,
                     Qt::CursorShape fallback) {
  const QByteArray svg = SvgOf(module, cursorId);
  // An empty array only yields an invalid renderer, so both checks below lead to the same
  // fallback.
  QSvgRenderer renderer(svg);
  if (svg.isEmpty() || !renderer.isValid()) return QCursor(fallback);
  // Drawn at 32 pixels with the hot spot at 16,16, its centre.
  return QCursor(Render(renderer, 32), 16, 16);
}

ControlSet::ControlSet(QWidget* form, int templateId) : templateId_(templateId) {
  if (form == nullptr) return;
  // findChildren searches recursively, so controls nested in layouts or group boxes are found too.
  const QList<QWidget*> children = form->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant id = child->property(kControlIdProperty);
    // Widgets without the property are skipped; if two share an id, emplace keeps the first one
    // found.
    if (id.isValid()) byId_.emplace(id.toInt(), child);
  }
}

QWidget* ControlSet::Find(int id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

QString ControlSet::MissingText() const {
  QStringList ids;
  for (int id : missing_) ids << QString::number(id);
  return QStringLiteral("The dialog template %1 has no usable control %2.")
      .arg(templateId_)
      .arg(ids.join(QStringLiteral(", ")));
}

}  // namespace zor::ui
