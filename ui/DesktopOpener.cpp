#include "ui/DesktopOpener.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "ui/QtText.h"

namespace zor::ui {
namespace {

constexpr int kNotOpenedText = 2789;
// An opener still running after this long has handed the target to a program that runs on.
constexpr int kVerdictMilliseconds = 4000;

}  // namespace

QString DesktopOpenerProgram() {
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

void OpenWithDesktop(const QString& target, QObject* context, std::function<void(bool)> done) {
  const QString program = DesktopOpenerProgram();
  QPointer<QObject> guard(context);
  auto answered = std::make_shared<bool>(false);
  auto answer = [guard, answered, done](bool opened) {
    if (*answered) return;
    *answered = true;
    if (guard) done(opened);
  };
  if (program.isEmpty()) {
    // Later, as a started opener answers: the caller sees one way of answering.
    QTimer::singleShot(0, context, [answer] { answer(false); });
    return;
  }
  // Owned by the application, so that an opener running on outlives the window that started it.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments({target});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, answer](int code, QProcess::ExitStatus status) {
                     answer(status == QProcess::NormalExit && code == 0);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, answer](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     answer(false);
                     process->deleteLater();
                   });
  QTimer::singleShot(kVerdictMilliseconds, process, [answer] { answer(true); });
  process->start();
}

void TellNotOpened(const platform::ResourceModule* module, const QString& caption,
                   const QString& shown, QWidget* parent) {
  QString text = ToQ(platform::LoadText(module, kNotOpenedText));
  text.replace(QStringLiteral("%1"), shown);
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace zor::ui
