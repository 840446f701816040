#pragma once

// The trend-record set-up dialog: the recording's name, its sampling interval
// (minutes and seconds) and its duration (days, hours, minutes). The number
// boxes keep their entries inside their limits as they are typed, carrying 60
// seconds into a minute, 60 minutes into an hour and 24 hours into a day. The
// setting window's Record "Start" runs it and sends the start command.

#include <QDialog>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QToolButton;

// The up-down buttons beside a number box: each press moves the box's number
// one step within the limits.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent);
    // The buddy's number kept within the limits (an empty box counts as 0).
    int Position() const;
    void SetPosition(int value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

private:
    QLineEdit* FBuddy;
    int FMin;
    int FMax;
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
};

class TfrmRecordSet : public QDialog {
    Q_OBJECT
public:
    // The command carries at most this many characters of the name.
    static constexpr int kNameLength = 9;
    // Days are limited so that the duration in minutes stays far inside the
    // command's 32-bit field (999999 days and 24 h 60 min are 1440000060).
    static constexpr int kMaxDays = 999999;

    explicit TfrmRecordSet(QWidget* parent = nullptr);

    // The name is not blank; a blank one turns its box red and takes the focus.
    bool CheckVal();
    // Sampling interval in seconds and duration in minutes, from the up-downs.
    std::uint16_t Interval() const;
    std::int32_t Duration() const;

    QLineEdit* edtName = nullptr;
    QLineEdit* edtIntervalMin = nullptr;
    QLineEdit* edtIntervalSec = nullptr;
    QLineEdit* edtDurationDays = nullptr;
    QLineEdit* edtDurationHrs = nullptr;
    QLineEdit* edtDurationMin = nullptr;
    TUpDown* udIntervalMin = nullptr;
    TUpDown* udIntervalSec = nullptr;
    TUpDown* udDurationDays = nullptr;
    TUpDown* udDurationHrs = nullptr;
    TUpDown* udDurationMin = nullptr;
    QPushButton* btnCancle = nullptr;
    QPushButton* btnStart = nullptr;

    void btnStartClick();

private:
    QLineEdit* AddNumber(const QString& accessibleName, const QString& unit, int left, int top,
                         int min, int max, int initial, TUpDown*& upDown);
    // The entry rules of each box; a change they make runs the rules of the
    // box it changes.
    void edtIntervalMinChange();
    void edtIntervalSecChange();
    void edtDurationDaysChange();
    void edtDurationHrsChange();
    void edtDurationMinChange();
    void IntervalAtLeastOneSecond();
    void DurationAtLeastOneMinute();
};
