// TfrmTrendLoadProgress: the small always-on-top window that shows a trend
// download: a bar, "position/maximum" in the caption, and a Stop button.
// While a lost reply is being asked for again it says so, with the number of
// repeats, so a bar that does not move has a reason on screen. Closing it
// (Stop or the close box) tells the browser to show what has arrived.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmTrendLoadProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTrendLoadProgress(QWidget* owner = nullptr);

    std::uint32_t Max() const { return FMax; }
    void SetMax(std::uint32_t value);
    std::uint32_t Position() const { return FPosition; }
    // Moves the bar and writes "position/maximum" into the caption; a sample
    // arriving also ends the waiting note.
    void SetPosition(std::uint32_t value);
    // The reply to the last request is overdue and it was asked for again,
    // `repeats` times so far (0: not waiting).
    void SetWaiting(int repeats);
    int Repeats() const { return FRepeats; }
    // The text of the waiting note (empty while samples flow).
    QString WaitingText() const;

    QProgressBar* pb1 = nullptr;
    QPushButton* btnOK = nullptr;

    // Showing it centres it on its owner's window.
    void setVisible(bool visible) override;

signals:
    // The dialog was closed: the browser ends the download (the
    // load-complete message with 1, delivered through the event loop).
    void Closed();

protected:
    // Stop, the close box and Escape all end here.
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowBar();

    std::uint32_t FMax = 0;
    std::uint32_t FPosition = 0;
    int FRepeats = 0;
    QLabel* FWaiting = nullptr;
};
