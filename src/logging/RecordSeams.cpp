/*
 * Wires the record table's seams to the real world: the local clock and one QTimer for
 * RecordClock, and QMessageBox for MessageBoxes.
 */
#include "RecordSeams.h"

#include "Measurement.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

SystemRecordClock::SystemRecordClock() : FTimer(std::make_unique<QTimer>()) {
    // Calls whatever tick the last StartTimer stored; before any StartTimer the empty FTick is
    // skipped.
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
        if (FTick)
            FTick();
    });
}

SystemRecordClock::~SystemRecordClock() = default;

double SystemRecordClock::Now() const {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    ql::DateTimeParts parts{d.year(),   d.month(),  d.day(), t.hour(),
                            t.minute(), t.second(), t.msec()};
    // If the calendar parts cannot be encoded, Now gives 0.0.
    return ql::EncodeDateTime(parts).value_or(0.0);
}

void SystemRecordClock::StartTimer(int periodMs, std::function<void()> tick) {
    // Storing the tick before starting means the first timeout already runs it; a second call
    // replaces both tick and period, since QTimer::start restarts a running timer.
    FTick = std::move(tick);
    FTimer->start(periodMs);
}

void SystemRecordClock::StopTimer() {
    FTimer->stop();
}
bool SystemRecordClock::TimerActive() const {
    return FTimer->isActive();
}
int SystemRecordClock::TimerPeriod() const {
    return FTimer->interval();
}

bool QtMessageBoxes::Question(QWidget* parent, const QString& text) {
    // Titled with the application name; No is the default button, and any answer but Yes counts as
    // No.
    return QMessageBox::question(parent, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtMessageBoxes::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationName(), text);
}
