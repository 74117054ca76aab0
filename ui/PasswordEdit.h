// Password text out of a line edit with as few copies left in memory as Qt lets us: the secret is
// copied straight into a wiping string, and the edit's own buffer is overwritten before it goes.
// Beyond our reach: buffers Qt freed while the text was typed and grew, the key events' texts,
// input-method and clipboard copies.
#pragma once

#include <QLineEdit>
#include <QString>

#include "platform/SecureString.h"

namespace zor::ui {

// The edit's text as a secret, without an ordinary copy in between.
platform::SecureString PasswordOf(const QLineEdit& edit);
// Overwrites the text's buffer with zeros when this string alone holds it (false when it is
// shared and so cannot be reached without copying); its length stays.
bool OverwriteText(QString& text);
// Overwrites the edit's text buffer and empties the edit, its undo history with it.
void WipePassword(QLineEdit& edit);

}  // namespace zor::ui
