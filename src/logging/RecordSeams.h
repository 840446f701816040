// Seams of the logging windows to the outside world, so tests can script
// them: the clock and interval timer of the record table, and message boxes.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

// Local wall-clock time as a date-time number and one repeating timer.
class RecordClock {
public:
    virtual ~RecordClock() = default;
    // Days since 30 December 1899, the fraction being the time of day.
    virtual double Now() const = 0;
    // (Re)starts the timer: `tick` runs every `periodMs` milliseconds.
    virtual void StartTimer(int periodMs, std::function<void()> tick) = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerActive() const = 0;
    virtual int TimerPeriod() const = 0;
};

// The computer's clock and a QTimer.
class SystemRecordClock : public RecordClock {
public:
    SystemRecordClock();
    ~SystemRecordClock() override;
    double Now() const override;
    void StartTimer(int periodMs, std::function<void()> tick) override;
    void StopTimer() override;
    bool TimerActive() const override;
    int TimerPeriod() const override;

private:
    std::unique_ptr<QTimer> FTimer;
    std::function<void()> FTick;
};

// Modal message boxes: a confirmation with Yes and No, and an information
// box with OK.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // True for Yes.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& text) = 0;
};

class QtMessageBoxes : public MessageBoxes {
public:
    bool Question(QWidget* parent, const QString& text) override;
    void Information(QWidget* parent, const QString& text) override;
};
