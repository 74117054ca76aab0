#include "ui/PasswordEdit.h"

namespace zor::ui {

platform::SecureString PasswordOf(const QLineEdit& edit) {
  const QString text = edit.text();  // shares the edit's buffer; nothing is copied
  return platform::SecureString(StringView(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

bool OverwriteText(QString& text) {
  if (text.isEmpty() || !text.isDetached()) return false;
  // data() of a string held once is its own buffer: no copy is made.
  platform::WipeMemory(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  return true;
}

void WipePassword(QLineEdit& edit) {
  QString text = edit.text();
  // A new text, unlike clear(), keeps no undo step with the old characters; the edit lets go of
  // its buffer, which is then ours alone.
  edit.setText(QString());
  OverwriteText(text);
}

}  // namespace zor::ui
