// The locale's default date and time form: its short date, then its time to
// the second (the long time form without its time zone). The printed report
// and the saved-readings browser show times this way.
#pragma once

#include <QLocale>
#include <QString>

class LocaleDateTimeForm {
public:
    explicit LocaleDateTimeForm(const QLocale& locale = QLocale());

    const QLocale& Locale() const { return FLocale; }
    // The text of a date-time number (days since 30 December 1899); empty
    // when it is no date.
    QString Text(double dateTime) const;
    // A date and time whose text is about as wide as any, to size a column.
    QString Sample() const;

private:
    QLocale FLocale;
    QString FTimeFormat;
};
