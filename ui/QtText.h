// The program's UTF-16 texts as Qt's strings and back.
#pragma once

#include <QString>

#include "foundation/String.h"

namespace zor::ui {

inline QString ToQ(StringView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline String FromQ(const QString& text) {
  return String(reinterpret_cast<const char16_t*>(text.utf16()),
                static_cast<std::size_t>(text.size()));
}

}  // namespace zor::ui
