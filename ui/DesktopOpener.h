// Opens a file, a folder or an address with the desktop's opener program and tells whether that
// worked. Qt's own opener reports success as soon as the opener has started, also when it then
// finds nothing to open with; this one waits for the opener's verdict.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/ResourceModule.h"

namespace zor::ui {

// The opener program found in the search path; empty when this computer has none.
QString DesktopOpenerProgram();

// Starts opening target (a local path or an address); done(true) once the opener said it opened
// it, or is still busy with it after a few seconds (a browser run in the foreground); done(false)
// when there is no opener, it cannot start or it fails. done runs in context's thread, and never
// after context is gone.
void OpenWithDesktop(const QString& target, QObject* context, std::function<void(bool)> done);

// Says over parent, under caption, that shown could not be opened (text 2789).
void TellNotOpened(const platform::ResourceModule* module, const QString& caption,
                   const QString& shown, QWidget* parent);

}  // namespace zor::ui
