/*
 * Browses trend recordings, showing one recording's description in the header and its samples as a
 * chart. Choosing an index asks for the description. ReceiveTrendDesc shows it, opens the progress
 * window and starts a download, in which RequestSamples and ReceiveTrendSamples alternate, one
 * request per reply, until LoadComplete draws the chart. FDownloadSerial and FAwaitingSamples let
 * queued requests and late replies of an ended download fall away, and FtmrTimeout re-asks while a
 * reply is missing. Opening a file replays its packets through the same receive path under
 * FReplaying, then locks the toolbar in load mode.
 */
#include "ufrmTrend.h"

#include "ChartFormSettings.h"
#include "Measurement.h"
#include "RecordFile.h"
#include "RecordStore.h"
#include "ToolButtons.h"
#include "TrendFile.h"
#include "TrendFileIo.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmTrendLoadProgress.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

const QString kFileFilter = QStringLiteral("Record Data (*.rd)");

// A grey read-only box that the focus passes by.
QLineEdit* MakeShowBox(QWidget* parent, const QString& name, const QString& accessible, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (width > 0)
        e->setFixedWidth(width);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(0xE3, 0xE3, 0xE3)); // cl3DLight
    e->setPalette(p);
    return e;
}

// Each byte becomes one character, and the explicit size keeps any embedded zero bytes.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

TfrmTrend::TfrmTrend(QWidget* owner, std::unique_ptr<PacerClock> pacerClock)
    : TDockableForm(owner), FPacer(new CommandPacer(this, std::move(pacerClock))) {
    SetCaption(QStringLiteral("View Record"));
    SetTag(5); // entry of the tool-window table
    resize(785, 596);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A drag of the caption only moves it: the browser always floats.
    SetDragDockable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    // CreateToolBar must run first, because the toolbar is found as btnSave's parent.
    layout->addWidget(btnSave->parentWidget());
    layout->addWidget(CreateHeader());
    // Stretch 1 gives the chart all the height the toolbar and header leave.
    layout->addWidget(CreateChartArea(), 1);

    // Both timers repeat until stopped; their handlers stop them.
    FtmrInterval = new QTimer(this);
    FtmrInterval->setInterval(kTypingDelay);
    FtmrTimeout = new QTimer(this);
    FtmrTimeout->setInterval(kReplyTimeout);
    connect(FtmrInterval, &QTimer::timeout, this, &TfrmTrend::tmrIntervalTimer);
    connect(FtmrTimeout, &QTimer::timeout, this, &TfrmTrend::tmrTimeoutTimer);
}

// The progress window is a child of this one. Cutting its connections first keeps its Closed
// signal from reaching StopDownload or LoadComplete on a window being destroyed.
TfrmTrend::~TfrmTrend() {
    if (FProgress)
        FProgress->disconnect(this);
}

void TfrmTrend::CreateToolBar() {
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    btnSave = MakeToolButton(toolbar, QStringLiteral("btnSave"), QStringLiteral("Save"),
                             QStringLiteral("Save"), QStyle::SP_DialogSaveButton);
    // The menu is the button's only action: InstantPopup opens it on any click, so btnSave has no
    // click handler.
    pmSave = new QMenu(btnSave);
    miSaveToExcel = pmSave->addAction(QStringLiteral("Excel"));
    miSaveToExcel->setObjectName(QStringLiteral("miSaveToExcel"));
    miSaveToData = pmSave->addAction(QStringLiteral("Data"));
    miSaveToData->setObjectName(QStringLiteral("miSaveToData"));
    // Nothing to save before a description has come.
    miSaveToExcel->setEnabled(false);
    miSaveToData->setEnabled(false);
    btnSave->setMenu(pmSave);
    btnSave->setPopupMode(QToolButton::InstantPopup);
    btnOpen = MakeToolButton(toolbar, QStringLiteral("btnOpen"), QStringLiteral("Load"),
                             QStringLiteral("Load"), QStyle::SP_DialogOpenButton);
    btnRefresh = MakeToolButton(toolbar, QStringLiteral("btnRefresh"), QStringLiteral("Refresh"),
                                QStringLiteral("Refresh"), QStyle::SP_BrowserReload);
    btnDelete = MakeToolButton(toolbar, QStringLiteral("btnDelete"), QStringLiteral("Delete"),
                               QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    btnCloseLoadMode =
        MakeToolButton(toolbar, QStringLiteral("btnCloseLoadMode"), QStringLiteral("Exit"),
                       QStringLiteral("Exit Load mode"), QStyle::SP_DialogCloseButton);
    // Exit is enabled only by SetLoadMode(true).
    btnCloseLoadMode->setEnabled(false);
    btnViewPrev = MakeToolButton(toolbar, QStringLiteral("btnViewPrev"), QStringLiteral("Previous"),
                                 QStringLiteral("Prior"), QStyle::SP_ArrowLeft);
    btnViewNext = MakeToolButton(toolbar, QStringLiteral("btnViewNext"), QStringLiteral("Next"),
                                 QStringLiteral("Next"), QStyle::SP_ArrowRight);
    // Read-only; SetCount writes the number of recordings here.
    edtRecordCount = new QLineEdit(QStringLiteral("0"), toolbar);
    edtRecordCount->setObjectName(QStringLiteral("edtRecordCount"));
    edtRecordCount->setAccessibleName(QStringLiteral("Count"));
    edtRecordCount->setToolTip(QStringLiteral("Count"));
    edtRecordCount->setReadOnly(true);
    edtRecordCount->setAlignment(Qt::AlignCenter);
    edtRecordCount->setFixedWidth(50);
    edtIndex = new QLineEdit(QStringLiteral("1"), toolbar);
    edtIndex->setObjectName(QStringLiteral("edtIndex"));
    edtIndex->setAccessibleName(QStringLiteral("Index"));
    edtIndex->setToolTip(QStringLiteral("Index"));
    edtIndex->setAlignment(Qt::AlignCenter);
    edtIndex->setValidator(new QIntValidator(0, 65535, edtIndex));
    edtIndex->setFixedWidth(50);
    // This window's buttons are a little larger than the other logging
    // windows': 67 wide at the least (a longer caption widens its button) and
    // 36 high.
    for (QToolButton* b :
         {btnSave, btnOpen, btnRefresh, btnDelete, btnCloseLoadMode, btnViewPrev, btnViewNext}) {
        b->setMinimumWidth(67);
        b->setFixedHeight(36);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnSave, btnOpen, btnRefresh, btnDelete, btnCloseLoadMode})
        bar->addWidget(w);
    bar->addSpacing(10);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnViewPrev, edtRecordCount, edtIndex, btnViewNext})
        bar->addWidget(w);
    bar->addStretch(1);

    connect(miSaveToData, &QAction::triggered, this, &TfrmTrend::miSaveToDataClick);
    connect(miSaveToExcel, &QAction::triggered, this, &TfrmTrend::miSaveToExcelClick);
    connect(btnOpen, &QToolButton::clicked, this, &TfrmTrend::btnOpenClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmTrend::btnRefreshClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmTrend::btnDeleteClick);
    connect(btnCloseLoadMode, &QToolButton::clicked, this, &TfrmTrend::btnCloseLoadModeClick);
    connect(btnViewPrev, &QToolButton::clicked, this, &TfrmTrend::btnViewPrevClick);
    connect(btnViewNext, &QToolButton::clicked, this, &TfrmTrend::btnViewNextClick);
    // Only typing restarts the delay, so SetCurrIndex's own rewrite of the box never schedules a
    // second request.
    connect(edtIndex, &QLineEdit::textEdited, this, [this] { FtmrInterval->start(); });
}

QWidget* TfrmTrend::CreateHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    // Columns 0-1 hold name and start, 3-5 the statistics with their units, and 7-8 interval,
    // duration and samples. Columns 2 and 6 are 16-pixel gaps, and column 9 takes spare width.
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(4);
    const auto label = [header](const QString& text) { return new QLabel(text, header); };
    const auto unitLabel = [header](const QString& name) {
        auto* l = new QLabel(header);
        l->setObjectName(name);
        l->setMinimumWidth(30);
        return l;
    };

    edtName = MakeShowBox(header, QStringLiteral("edtName"), QStringLiteral("Name"), 110);
    edtStartTime =
        MakeShowBox(header, QStringLiteral("edtStartTime"), QStringLiteral("Start"), 130);
    grid->addWidget(label(QStringLiteral("Name: ")), 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(label(QStringLiteral("Start: ")), 1, 0);
    grid->addWidget(edtStartTime, 1, 1);

    edtMax = MakeShowBox(header, QStringLiteral("edtMax"), QStringLiteral("Maximum"), 80);
    edtAve = MakeShowBox(header, QStringLiteral("edtAve"), QStringLiteral("Average"), 80);
    edtMin = MakeShowBox(header, QStringLiteral("edtMin"), QStringLiteral("Minimum"), 80);
    lblMaxUnit = unitLabel(QStringLiteral("lblMaxUnit"));
    lblAveUnit = unitLabel(QStringLiteral("lblAveUnit"));
    lblMinUnit = unitLabel(QStringLiteral("lblMinUnit"));
    const std::initializer_list<std::tuple<const char*, QLineEdit*, QLabel*>> stats{
        {"Maximum: ", edtMax, lblMaxUnit},
        {"Average: ", edtAve, lblAveUnit},
        {"Minimum: ", edtMin, lblMinUnit}};
    int row = 0;
    for (const auto& [text, box, unit] : stats) {
        grid->addWidget(label(QString::fromLatin1(text)), row, 3);
        grid->addWidget(box, row, 4);
        grid->addWidget(unit, row, 5);
        ++row;
    }

    edtIntervalMin = MakeShowBox(header, QStringLiteral("edtIntervalMin"),
                                 QStringLiteral("Interval minutes"), 40);
    edtIntervalSec = MakeShowBox(header, QStringLiteral("edtIntervalSec"),
                                 QStringLiteral("Interval seconds"), 40);
    edtDurationDay =
        MakeShowBox(header, QStringLiteral("edtDurationDay"), QStringLiteral("Duration days"), 40);
    edtDurationHour = MakeShowBox(header, QStringLiteral("edtDurationHour"),
                                  QStringLiteral("Duration hours"), 40);
    edtDurationMin = MakeShowBox(header, QStringLiteral("edtDurationMin"),
                                 QStringLiteral("Duration minutes"), 40);
    edtDurationSec = MakeShowBox(header, QStringLiteral("edtDurationSec"),
                                 QStringLiteral("Duration seconds"), 40);
    edtSamples = MakeShowBox(header, QStringLiteral("edtSamples"), QStringLiteral("Samples"), 80);
    auto* interval = new QHBoxLayout;
    interval->addWidget(edtIntervalMin);
    interval->addWidget(label(QStringLiteral("min")));
    interval->addWidget(edtIntervalSec);
    interval->addWidget(label(QStringLiteral("sec")));
    interval->addStretch(1);
    auto* duration = new QHBoxLayout;
    for (const auto& [box, unit] :
         std::initializer_list<std::pair<QLineEdit*, const char*>>{{edtDurationDay, "day"},
                                                                   {edtDurationHour, "hrs"},
                                                                   {edtDurationMin, "min"},
                                                                   {edtDurationSec, "sec"}}) {
        duration->addWidget(box);
        duration->addWidget(label(QString::fromLatin1(unit)));
    }
    duration->addStretch(1);
    grid->addWidget(label(QStringLiteral("Interval: ")), 0, 7);
    grid->addLayout(interval, 0, 8);
    grid->addWidget(label(QStringLiteral("Duration: ")), 1, 7);
    grid->addLayout(duration, 1, 8);
    grid->addWidget(label(QStringLiteral("Samples: ")), 2, 7);
    grid->addWidget(edtSamples, 2, 8, Qt::AlignLeft);
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnMinimumWidth(6, 16);
    grid->setColumnStretch(9, 1);
    return header;
}

QWidget* TfrmTrend::CreateChartArea() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(area);
    strip->setFixedHeight(32);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(4);
    // The leading stretch pushes the three read-outs to the right of the strip.
    row->addStretch(1);
    const auto readOut = [strip](const QString& name, const QString& what, int width) {
        auto* e = new QLineEdit(QStringLiteral("0"), strip);
        e->setObjectName(name);
        e->setAccessibleName(what);
        e->setToolTip(what);
        e->setReadOnly(true);
        e->setFixedWidth(width);
        return e;
    };
    edtSamplesIndex = readOut(QStringLiteral("edtSamplesIndex"), QStringLiteral("Index"), 78);
    edtXVal = readOut(QStringLiteral("edtXVal"), QStringLiteral("Time"), 162);
    edtYVal2 = readOut(QStringLiteral("edtYVal2"), QStringLiteral("Value"), 100);
    row->addWidget(new QLabel(QStringLiteral("Index:"), strip));
    row->addWidget(edtSamplesIndex);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Time:"), strip));
    row->addWidget(edtXVal);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Value:"), strip));
    row->addWidget(edtYVal2);

    wfTrend0 = new TWaveform(area);
    ApplyChartFormSettings(*wfTrend0);
    wfTrend0->setAccessibleName(QStringLiteral("Trend chart"));
    // Moving the chart's indicator fills the read-outs through wfTrend0IndicatorValue.
    connect(wfTrend0, &TWaveform::OnIndicatorValue, this, &TfrmTrend::wfTrend0IndicatorValue);
    column->addWidget(strip);
    column->addWidget(wfTrend0, 1);
    return area;
}

void TfrmTrend::SetDialogs(TrendDialogs* dialogs) {
    // Null restores the built-in Qt dialogs, so tests can swap dialogs in and back out.
    FDialogs = dialogs != nullptr ? dialogs : &FQtDialogs;
}

void TfrmTrend::Send(std::function<void(TCommander&)> command, int waitAfterMs) {
    // The command is queued, not run. The commander is looked up when the pacer reaches it, and
    // the command is dropped if none exists then; waitAfterMs goes to the pacer with it.
    FPacer->Enqueue(
        [this, command = std::move(command)] {
            if (Commander() != nullptr)
                command(*Commander());
        },
        waitAfterMs);
}

// --- Choosing a recording ------------------------------------------------------

void TfrmTrend::SetCount(int value) {
    // The current index is left as it is; SetCurrIndex checks values against the new count.
    FCount = value;
    edtRecordCount->setText(QString::number(FCount));
}

// Worked example with 5 recordings: 3 stays 3, 0 wraps to 5, and 6 wraps to 1. With no recordings,
// an out-of-range value changes nothing and sends nothing. An in-range value asks for the
// description again even if it is the current one.
void TfrmTrend::SetCurrIndex(int value) {
    if (value >= 1 && value <= FCount)
        FCurrIndex = value;
    else if (FCount == 0)
        return;
    else
        FCurrIndex = value <= 0 ? FCount : 1; // wraps around at both ends
    {
        const QSignalBlocker quiet(edtIndex);
        // The box shows the wrapped index, so 9 typed with 5 recordings becomes 1.
        edtIndex->setText(QString::number(FCurrIndex));
    }
    const auto index = static_cast<std::uint16_t>(FCurrIndex);
    Send([index](TCommander& c) { c.Cmd_GetTrendDesc(index); }, kCommandWait);
}

void TfrmTrend::SetSampleCount(std::uint32_t value) {
    FSampleCount = value;
    // A new sample count always restarts reading at sample 1.
    FSampleReadIndex = 1;
}

void TfrmTrend::btnViewPrevClick() {
    SetCurrIndex(FCurrIndex - 1);
}

void TfrmTrend::btnViewNextClick() {
    SetCurrIndex(FCurrIndex + 1);
}

void TfrmTrend::tmrIntervalTimer() {
    FtmrInterval->stop();
    bool ok = false;
    const int typed = edtIndex->text().trimmed().toInt(&ok);
    // Text that is no number selects recording 1.
    SetCurrIndex(ok ? typed : 1);
}

// --- Packets --------------------------------------------------------------------

void TfrmTrend::Receive(const uint8_t* Data, uint32_t Size) {
    // The first byte is the packet type; an empty or null packet is ignored.
    if (Data == nullptr || Size == 0)
        return;
    if (Data[0] == ql::kPacketTrendDescription)
        ReceiveTrendDesc(Data, Size);
    else if (Data[0] == ql::kPacketTrendSamples)
        ReceiveTrendSamples(Data, Size, ql::PacketTail::Checksum);
}

void TfrmTrend::ReceiveTrendDesc(const uint8_t* Data, uint32_t Size) {
    if (!FRecording.SetDescription(Data, Size))
        return; // too short for a description: nothing on screen changes
    // A new description ends any download first, so its queued requests lapse before the counts
    // below are reset.
    StopDownload();
    wfTrend0->Clear();
    if (wfTrend0->Zoomed())
        wfTrend0->ExitZoom();
    // Zoom and the indicator stay off while the chart is incomplete, until LoadComplete.
    wfTrend0->SetAllowZoom(false);
    wfTrend0->SetIndicatorShow(false);
    FMaxDot = 0;
    if (!FIsLoadMode)
        FSampleReadIndex = 1;

    const ql::TrendDescription& d = FRecording.Description();
    ShowDescription(d);
    SetSampleCount(d.sampleCount);
    miSaveToData->setEnabled(true);
    miSaveToExcel->setEnabled(true);

    // In load mode the samples come from btnOpenClick's replay, so no progress window or request
    // is started.
    if (FIsLoadMode)
        return;
    // The progress window is created when none exists and lives until LoadComplete deletes it.
    if (!FProgress) {
        FProgress = new TfrmTrendLoadProgress(this);
        // It survives its own close, so LoadComplete can delete it later.
        FProgress->setAttribute(Qt::WA_DeleteOnClose, false);
        // Closing it stops the requests at once, so no sample that comes
        // meanwhile is added; the chart is built by the load-complete
        // message with 1, posted.
        connect(FProgress, &TfrmTrendLoadProgress::Closed, this, &TfrmTrend::StopDownload);
        connect(
            FProgress, &TfrmTrendLoadProgress::Closed, this, [this] { LoadComplete(1); },
            Qt::QueuedConnection);
    }
    // Every recording counts its own samples, also in a reused window.
    FProgress->SetMax(FSampleCount);
    FProgress->SetPosition(0);
    FProgress->show();
    FDownloading = true;
    FRepeats = 0;
    RequestSamples();
}

void TfrmTrend::ShowDescription(const ql::TrendDescription& d) {
    // Without a commander, the decimal separator is ".".
    const std::string dot = Commander() != nullptr ? Commander()->DecimalSeparator() : ".";
    edtName->setText(Latin1(d.name));
    const QString unit = QString::fromUtf8(ql::DisplayUnit(d.unit));
    for (QLabel* l : {lblMaxUnit, lblAveUnit, lblMinUnit})
        l->setText(unit);
    // Worked example: an interval of 125 s shows 2 min 5 sec.
    edtIntervalMin->setText(QString::number(d.interval / 60));
    edtIntervalSec->setText(QString::number(d.interval % 60));
    // Worked example: 93784 s gives 1 day, leaving 7384 s, so 2 hours; then (93784 - 86400 - 7200)
    // / 60 = 3 minutes and 93784 % 60 = 4 seconds.
    const std::uint32_t days = d.duration / 86400;
    const std::uint32_t hours = d.duration % 86400 / 3600;
    edtDurationDay->setText(QString::number(days));
    edtDurationHour->setText(QString::number(hours));
    edtDurationMin->setText(QString::number((d.duration - days * 86400 - hours * 3600) / 60));
    edtDurationSec->setText(QString::number(d.duration % 60));
    edtSamples->setText(QString::number(d.sampleCount));
    // Any overload code but 0 and 1 reads "-OL" here.
    const auto statText = [&dot](const ql::Reading& r) {
        if (r.overload == 0)
            return QString::fromStdString(ql::FormatFixed(r.value, r.decimals, dot));
        return r.overload == 1 ? QStringLiteral("OL") : QStringLiteral("-OL");
    };
    edtMax->setText(statText(d.maximum));
    edtAve->setText(statText(d.average));
    edtMin->setText(statText(d.minimum));
    edtStartTime->setText(QString::fromStdString(ql::PackedTimeShortText(d.startTime)));
}

// Asks for the sample at FSampleReadIndex of the current recording; the reply, not this call,
// moves the index on.
void TfrmTrend::RequestSamples() {
    if (!FDownloading)
        return;
    // Worked example: with 100 samples, index 101 means every sample was asked for.
    if (FSampleReadIndex > FSampleCount) {
        // All asked for: the window waits for the user (nothing announced).
        FAwaitingSamples = false;
        FtmrTimeout->stop();
        return;
    }
    const auto record = static_cast<std::uint16_t>(FCurrIndex);
    const std::uint32_t sample = FSampleReadIndex;
    // The download serial is captured now and compared when the pacer runs the command.
    const std::uint64_t download = FDownloadSerial;
    Send(
        [this, record, sample, download](TCommander& c) {
            // A request that waited for its turn while its download ended
            // (stopped, or another recording chosen) is not sent.
            if (!FDownloading || download != FDownloadSerial)
                return;
            FAwaitingSamples = true;
            c.Cmd_GetTrendSample(record, sample);
            FtmrTimeout->start(); // the reply is watched from the request on
        },
        0);
}

void TfrmTrend::ReceiveTrendSamples(const uint8_t* Data, uint32_t Size, ql::PacketTail tail) {
    // Replayed packets pass without a request; live ones pass only while a reply is awaited.
    if (!FReplaying && !FAwaitingSamples)
        return; // nothing asked for: a late reply to an ended download
    if (wfTrend0->Zoomed())
        wfTrend0->ExitZoom();
    // AddSamples gives the number of samples taken from the packet, or a negative number when it
    // refuses the packet. For example, 10 samples at read index 1 move it to 11 and the progress
    // bar to 10.
    const int n = FRecording.AddSamples(Data, Size, tail);
    if (n < 0)
        return; // refused; the watch asks again
    FSampleReadIndex += static_cast<std::uint32_t>(n);
    // A replay skips progress and timers; btnOpenClick builds the chart itself.
    if (FReplaying)
        return;
    FAwaitingSamples = false;
    FtmrTimeout->stop();
    FRepeats = 0;
    if (FProgress)
        FProgress->SetPosition(FSampleReadIndex - 1);
    if (FSampleReadIndex <= FSampleCount) {
        // An empty packet moves nothing on: the watch asks again in 5 s
        // rather than at once, forever.
        if (n > 0) {
            RequestSamples();
        } else {
            FAwaitingSamples = true;
            FtmrTimeout->start();
        }
        return;
    }
    // Past the last sample, the chart is built.
    LoadComplete(1);
}

// Each timeout counts one more repeat, shows it in the progress window and re-asks the same
// sample. No limit on repeats is set here, so this goes on until a reply comes or the download
// stops.
void TfrmTrend::tmrTimeoutTimer() {
    if (!FDownloading || !FAwaitingSamples) {
        FtmrTimeout->stop();
        return;
    }
    ++FRepeats;
    if (FProgress)
        FProgress->SetWaiting(FRepeats);
    // The timer is stopped here and started again when the queued request is actually sent.
    FtmrTimeout->stop();
    RequestSamples();
}

void TfrmTrend::StopDownload() {
    // Bumping the serial makes every request still queued from this download skip itself; the
    // progress window is left to LoadComplete.
    ++FDownloadSerial;
    FDownloading = false;
    FAwaitingSamples = false;
    FRepeats = 0;
    FtmrTimeout->stop();
}

void TfrmTrend::LoadComplete(int buildChart) {
    // buildChart 1 draws the chart from every point received; 0 only ends the download and drops
    // the progress window. In both cases, zoom and the indicator come back on.
    if (buildChart == 1) {
        FMaxDot = 0;
        wfTrend0->Clear();
        TArrOfDouble xs;
        TArrOfDouble ys;
        xs.reserve(Points().size());
        ys.reserve(Points().size());
        for (const ql::TrendPoint& p : Points()) {
            // The largest decimal count among the points sets the y-axis format for all of them.
            FMaxDot = std::max(FMaxDot, p.dot);
            xs.push_back(p.time);
            ys.push_back(p.value);
        }
        // Also 0 decimals: an earlier recording's format would be wrong here.
        const QString format = QString::fromStdString(ql::FixedFormatString(FMaxDot));
        wfTrend0->SetAxisYFormat(format);
        wfTrend0->MainSeries()->SetAxisYFormat(format);
        wfTrend0->MainSeries()->AddXYValues(std::move(xs), std::move(ys));
    }
    StopDownload();
    if (FProgress) {
        // The pointer is cleared and the connections cut before hiding, so nothing the progress
        // window emits while going reaches this window; deleteLater leaves its deletion to the
        // event loop.
        TfrmTrendLoadProgress* progress = FProgress;
        FProgress = nullptr;
        progress->disconnect(this);
        progress->hide();
        progress->deleteLater();
    }
    wfTrend0->SetAllowZoom(true);
    wfTrend0->SetIndicatorShow(true);
}

// --- Cursor read-out ------------------------------------------------------------

void TfrmTrend::wfTrend0IndicatorValue(quint32 Index, bool& Handled) {
    // Handled is set even when the index is out of range and nothing is shown.
    Handled = true;
    const TIndexView indexes = wfTrend0->YValueIndexs();
    if (static_cast<qsizetype>(Index) >= indexes.size())
        return;
    // The indicator index is mapped through YValueIndexs to a point index, which is checked
    // against the chart's x values before use.
    const qint32 j = indexes[Index];
    const TArrOfDouble& xs = wfTrend0->BackXValues();
    if (j < 0 || static_cast<std::size_t>(j) >= xs.size())
        return;
    const double t = xs[static_cast<std::size_t>(j)];
    // The time is the date form and the time form of the same value, joined by a space.
    edtXVal->setText(TWaveform::FormatDateTime(wfTrend0->AxisXDateFormat(), t) + u' ' +
                     TWaveform::FormatDateTime(wfTrend0->AxisXTimeFormat(), t));
    if (static_cast<std::size_t>(j) < Points().size()) {
        const ql::TrendPoint& p = Points()[static_cast<std::size_t>(j)];
        // Here only ol codes 1 and 2 read as overload; any other code shows the value, padded with
        // four spaces.
        if (p.ol == 1)
            edtYVal2->setText(QStringLiteral("OL"));
        else if (p.ol == 2)
            edtYVal2->setText(QStringLiteral("-OL"));
        else
            edtYVal2->setText(QStringLiteral("    ") +
                              QString::fromStdString(ql::FormatFixed(
                                  p.value, p.dot,
                                  Commander() != nullptr ? Commander()->DecimalSeparator() : ".")));
    } else {
        edtYVal2->clear();
    }
    // Shown 1-based, so point 0 reads 1.
    edtSamplesIndex->setText(QString::number(j + 1));
}

// --- Commands ---------------------------------------------------------------------

void TfrmTrend::btnRefreshClick() {
    // The count is asked for only while a valid recording is chosen; otherwise only a pause goes
    // to the pacer.
    if (FCount != 0 && FCurrIndex >= 1 && FCurrIndex <= FCount)
        Send([](TCommander& c) { c.Cmd_GetTrendCount(); }, kCommandWait);
    else
        FPacer->Pause(kCommandWait);
}

void TfrmTrend::btnDeleteClick() {
    if (!Dialogs().Question(this,
                            QStringLiteral("Are you sure that you want to delete this record?")))
        return;
    // The recording deleted is the current index at the time of the click.
    const auto index = static_cast<std::uint16_t>(FCurrIndex);
    Send([index](TCommander& c) { c.Cmd_DeleteTrend(index); }, kCommandWait);
    // The count reply goes through the setting window, which picks a recording.
    Send([](TCommander& c) { c.Cmd_GetTrendCount(); }, kCommandWait);
}

void TfrmTrend::SetLoadMode(bool on) {
    FIsLoadMode = on;
    // In load mode, every button and edit placed directly on the toolbar is disabled, Save and
    // navigation included. Exit is then enabled, and Open stays usable in both modes.
    for (QWidget* w : btnSave->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QToolButton*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr)
            w->setEnabled(!on);
    }
    btnCloseLoadMode->setEnabled(on);
    btnOpen->setEnabled(true);
}

void TfrmTrend::btnCloseLoadModeClick() {
    SetLoadMode(false);
    // Leaving load mode asks the meter for its count again when a valid recording is chosen.
    btnRefreshClick();
}

void TfrmTrend::closeEvent(QCloseEvent* event) {
    TDockableForm::closeEvent(event);
    // Load mode is left before closing; then any download ends without drawing and the progress
    // window goes.
    if (FIsLoadMode)
        btnCloseLoadModeClick();
    LoadComplete(0);
    FPacer->Pause(kCommandWait);
    // The meter streams live readings again.
    Send([](TCommander& c) { c.CMD_GetData(false); }, kCommandWait);
}

// --- Files ---------------------------------------------------------------------------

void TfrmTrend::miSaveToDataClick() {
    if (!FRecording.HasDescription())
        return;
    const QString path = Dialogs().SaveFileName(this, kFileFilter, QStringLiteral("rd"));
    if (path.isEmpty())
        return;
    QString reason;
    // The file holds the raw description bytes and the sample records as received; reason carries
    // the cause of a failure.
    if (ql::SaveTrendFile(path, FRecording.DescriptionBytes(), FRecording.Samples().Records(),
                          &reason) != ql::TrendFileStatus::Ok) {
        Dialogs().Error(this, QStringLiteral("Failed to save file.\n%1").arg(reason));
        return;
    }
    Dialogs().Information(this, QStringLiteral("Succeed to save file."));
}

void TfrmTrend::btnOpenClick() {
    const QString path = Dialogs().OpenFileName(this, kFileFilter);
    if (path.isEmpty())
        return;
    ql::TrendFileData data;
    QString reason;
    // Nothing on screen changes until the whole file has been checked.
    switch (ql::LoadTrendFile(path, data, &reason)) {
    case ql::TrendFileStatus::Ok:
        break;
    case ql::TrendFileStatus::FormatError:
        Dialogs().Warning(this, QStringLiteral("Failed to load file,format error!"));
        return;
    case ql::TrendFileStatus::NotZlib:
        Dialogs().Error(this, QStringLiteral("Failed to load file: it is not a trend record file "
                                             "(its content is no valid zlib stream)."));
        return;
    case ql::TrendFileStatus::CannotRead:
    case ql::TrendFileStatus::CannotWrite:
        Dialogs().Error(this, QStringLiteral("Failed to Load File!\n%1").arg(reason));
        return;
    }

    // Any running download ends, and its progress window goes, before the file's data replaces it.
    LoadComplete(0); // a download in progress ends here
    // Load mode is set before the description arrives so ReceiveTrendDesc starts no download, and
    // FReplaying lets the sample packets past the request gate.
    FIsLoadMode = true;
    FReplaying = true;
    ReceiveTrendDesc(data.description.data(), static_cast<uint32_t>(data.description.size()));
    FSampleReadIndex = 1;
    // The sample count comes from the file's own records, not from its description.
    FSampleCount = data.SampleCount();
    ql::ForEachReplayPacket(data.records, [this](const std::uint8_t* packet, std::uint32_t size) {
        ReceiveTrendSamples(packet, size, ql::PacketTail::None);
    });
    FReplaying = false;
    // The chart is built once, after the whole replay.
    LoadComplete(1);
    SetLoadMode(true);
    Dialogs().Information(this, QStringLiteral("Succeed to load file."));
}

void TfrmTrend::miSaveToExcelClick() {
    if (!FRecording.HasDescription())
        return;
    const QString chosen = Dialogs().SaveFileName(
        this, QStringLiteral("Excel File(*.xls);;Txt File(*.txt)"), QStringLiteral("xls"));
    if (chosen.isEmpty())
        return;
    // The decimal point follows the commander's Fs locale, or the system locale when there is no
    // commander.
    const QLocale locale = Commander() != nullptr ? Commander()->Fs() : QLocale::system();
    const std::string dot = locale.decimalPoint().toStdString();
    const QString unit = QString::fromUtf8(ql::DisplayUnit(FRecording.Description().unit));
    // One row per sample, in arrival order, numbered from 1; a sample whose
    // time is no date keeps its row without a time.
    RecordStore store;
    const ql::TrendSampleBuffer& samples = FRecording.Samples();
    for (std::uint32_t k = 0; k < samples.Count(); ++k) {
        const ql::TrendSample sample = samples.At(k);
        RecordRow row;
        row.no = static_cast<int>(k + 1);
        row.time = ql::PackedTimeToDateTime(sample.time).value_or(std::nan(""));
        row.mainValue = QString::fromStdString(ql::ReadingText(sample.value, sample.status, dot));
        row.mainUnit = unit;
        store.append(row);
    }
    // WithExtension is applied to the chosen name, and the field format follows the same locale as
    // the decimal point; an empty error string means success.
    const QString error = RecordFile::Write(RecordFile::WithExtension(chosen), store,
                                            RecordFileFormat::FromLocale(locale));
    if (!error.isEmpty()) {
        Dialogs().Error(this, QStringLiteral("Failed to save file.\n%1").arg(error));
        return;
    }
    Dialogs().Information(this, QStringLiteral("Succeed to save file."));
}
