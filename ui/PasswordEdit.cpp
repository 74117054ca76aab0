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
  // Emptied, the edit lets go of its buffer and forgets its history; the buffer is then ours alone.
  edit.clear();
  OverwriteText(text);
}

}  // namespace zor::ui
