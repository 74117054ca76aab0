/*
 * Splits a DateTimeValue into parts, builds a QDateTime from them and formats it in the system
 * locale's short form.
 */
#include "ui/LocaleDates.h"

#include <QDateTime>
#include <QLocale>

#include "ui/QtText.h"

namespace zor::ui {

String LocaleDateTime(const DateTimeValue& value) {
  DateTimeParts p;
  if (!value.IsValid() || !value.ToParts(p)) return {};
  const QDateTime dateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
  return FromQ(QLocale::system().toString(dateTime, QLocale::ShortFormat));
}

}  // namespace zor::ui
