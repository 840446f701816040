// TfrmTrend: the "View Record" tool window, the browser of the trend
// recordings held by the meter. It steps through the recordings, shows each
// one's description (name, start, interval, duration, samples, statistics),
// downloads its samples into a date-time chart with a cursor read-out and
// zoom, deletes recordings, and saves a recording to or loads one from a
// trend record file (load mode: the toolbar rests until Exit).
//
// The download runs on the main thread: every sample packet asks for the
// next one at once, and a reply that does not come within 5 s is asked for
// again, every 5 s, until the samples are in or the user stops; the progress
// window shows such waits and how often the request went out again. The
// meter's 500 ms waits after a command run through a CommandPacer, which
// also carries the sample requests, so they keep their order and spacing.
#pragma once

#include "CommandPacer.h"
#include "TrendDialogs.h"
#include "TrendRecording.h"
#include "uDockForm.h"
#include "ufrmTrendLoadProgress.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTimer;
class QToolButton;
class TWaveform;

class TfrmTrend : public TDockableForm {
    Q_OBJECT
public:
    static constexpr int kCommandWait = 500;
    static constexpr int kReplyTimeout = 5000;
    static constexpr int kTypingDelay = 500;

    // `pacerClock` (tests) drives the waits between commands.
    explicit TfrmTrend(QWidget* owner = nullptr, std::unique_ptr<PacerClock> pacerClock = {});
    ~TfrmTrend() override;

    // Packet codes 4 (description) and 5 (samples); others are ignored.
    void Receive(const uint8_t* Data, uint32_t Size) override;

    // Number of recordings in the meter; shown in edtRecordCount.
    int Count() const { return FCount; }
    void SetCount(int value);
    // The recording shown, from 1; setting it wraps around at both ends and
    // asks the meter for that recording's description.
    int CurrIndex() const { return FCurrIndex; }
    void SetCurrIndex(int value);
    std::uint32_t SampleCount() const { return FSampleCount; }
    void SetSampleCount(std::uint32_t value);
    // Number, from 1, of the next sample to ask for.
    std::uint32_t SampleReadIndex() const { return FSampleReadIndex; }
    void SetSampleReadIndex(std::uint32_t value) { FSampleReadIndex = value; }
    bool IsLoadMode() const { return FIsLoadMode; }
    void SetLoadMode(bool on);
    // A download is running (requests go out, the progress window is up).
    bool Downloading() const { return FDownloading; }
    // Times the request now outstanding went out again for want of a reply.
    int Repeats() const { return FRepeats; }
    std::uint8_t MaxDot() const { return FMaxDot; }
    const ql::TrendRecording& Recording() const { return FRecording; }
    const std::vector<ql::TrendPoint>& Points() const { return FRecording.Points(); }

    // Message boxes and file dialogs (not owned); null restores the Qt ones.
    void SetDialogs(TrendDialogs* dialogs);

    // The load-complete message: `buildChart` 1 draws the samples received;
    // either way the download ends.
    void LoadComplete(int buildChart);

    // --- Handlers (public so tests can run them) ---
    void btnViewPrevClick();
    void btnViewNextClick();
    void tmrIntervalTimer();
    void tmrTimeoutTimer();
    void btnRefreshClick();
    void btnDeleteClick();
    void btnOpenClick();
    void btnCloseLoadModeClick();
    void miSaveToDataClick();
    void miSaveToExcelClick();
    void wfTrend0IndicatorValue(quint32 Index, bool& Handled);

    TfrmTrendLoadProgress* ProgressWindow() const { return FProgress; }
    CommandPacer* Pacer() const { return FPacer; }
    QTimer* tmrInterval() const { return FtmrInterval; }
    QTimer* tmrTimeout() const { return FtmrTimeout; }

    // Toolbar
    QToolButton* btnSave = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnCloseLoadMode = nullptr;
    QToolButton* btnViewPrev = nullptr;
    QToolButton* btnViewNext = nullptr;
    QLineEdit* edtRecordCount = nullptr;
    QLineEdit* edtIndex = nullptr;
    QMenu* pmSave = nullptr;
    QAction* miSaveToExcel = nullptr;
    QAction* miSaveToData = nullptr;
    // Description
    QLineEdit* edtName = nullptr;
    QLineEdit* edtStartTime = nullptr;
    QLineEdit* edtMax = nullptr;
    QLineEdit* edtAve = nullptr;
    QLineEdit* edtMin = nullptr;
    QLabel* lblMaxUnit = nullptr;
    QLabel* lblAveUnit = nullptr;
    QLabel* lblMinUnit = nullptr;
    QLineEdit* edtIntervalMin = nullptr;
    QLineEdit* edtIntervalSec = nullptr;
    QLineEdit* edtDurationDay = nullptr;
    QLineEdit* edtDurationHour = nullptr;
    QLineEdit* edtDurationMin = nullptr;
    QLineEdit* edtDurationSec = nullptr;
    QLineEdit* edtSamples = nullptr;
    // Chart and cursor read-out
    QLineEdit* edtSamplesIndex = nullptr;
    QLineEdit* edtXVal = nullptr;
    QLineEdit* edtYVal2 = nullptr;
    TWaveform* wfTrend0 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();
    QWidget* CreateHeader();
    QWidget* CreateChartArea();
    void ReceiveTrendDesc(const uint8_t* Data, uint32_t Size);
    void ReceiveTrendSamples(const uint8_t* Data, uint32_t Size, ql::PacketTail tail);
    void ShowDescription(const ql::TrendDescription& d);
    // Asks for sample FSampleReadIndex, unless all are in; arms the 5 s watch.
    void RequestSamples();
    void StopDownload();
    void Send(std::function<void(TCommander&)> command, int waitAfterMs);
    TrendDialogs& Dialogs() const { return *FDialogs; }

    int FCount = 0;
    int FCurrIndex = 0;
    std::uint32_t FSampleCount = 0;
    std::uint32_t FSampleReadIndex = 0;
    bool FIsLoadMode = false;
    bool FDownloading = false;
    // A sample request went out and its reply has not come: only then is a
    // sample packet taken (a late reply for another recording is not).
    bool FAwaitingSamples = false;
    bool FReplaying = false;           // a file's packets are being handed over
    std::uint64_t FDownloadSerial = 0; // counts ended downloads
    int FRepeats = 0;
    std::uint8_t FMaxDot = 0;
    ql::TrendRecording FRecording;

    QTimer* FtmrInterval = nullptr;
    QTimer* FtmrTimeout = nullptr;
    CommandPacer* FPacer = nullptr;
    QPointer<TfrmTrendLoadProgress> FProgress;
    QtTrendDialogs FQtDialogs;
    TrendDialogs* FDialogs = &FQtDialogs;
};
