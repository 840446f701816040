/*
 * Formats date-time numbers as the locale's short date and its long time without the time-zone
 * letter, and gives a wide sample for sizing columns.
 */
#include "LocaleDateTime.h"

#include "DateTimeQt.h"

#include <QDateTime>

LocaleDateTimeForm::LocaleDateTimeForm(const QLocale& locale) : FLocale(locale) {
    FTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // Dropping every 't' and trimming turns a form like "h:mm:ss t" into "h:mm:ss".
    FTimeFormat.remove(u't');
    FTimeFormat = FTimeFormat.trimmed();
}

QString LocaleDateTimeForm::Text(double dateTime) const {
    const QDateTime dt = ql::FromDateTimeDouble(dateTime);
    if (!dt.isValid())
        return QString();
    return FLocale.toString(dt.date(), QLocale::ShortFormat) + u' ' +
           FLocale.toString(dt.time(), FTimeFormat);
}

QString LocaleDateTimeForm::Sample() const {
    // Two-digit day and month, an afternoon hour: the widest of a year.
    const QDateTime wide(QDate(2028, 12, 28), QTime(22, 58, 58));
    return FLocale.toString(wide.date(), QLocale::ShortFormat) + u' ' +
           FLocale.toString(wide.time(), FTimeFormat);
}
