#include "ufrmRecord.h"

#include "Measurement.h"
#include "RecordGrid.h"
#include "StoredPackets.h"
#include "ToolButtons.h"
#include "uQL200.h"
#include "ufrmChart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
QString unitOf(const std::string& unit) {
    return fromUtf8(ql::DisplayUnit(unit));
}

QToolButton* makeButton(QWidget* parent, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap icon) {
    return MakeToolButton(parent, QString(), caption, hint, icon);
}

// A reading text as the meter gives it (a sign, digits, the locale's decimal
// separator and digits) as a number; nullopt for any other text.
std::optional<float> plainReading(const QString& text, const QString& point) {
    char digits[32];
    int n = 0;
    if (text.isEmpty() || text.size() >= qsizetype(sizeof digits) || point.size() != 1)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits[n++] = char(c);
        else if (c == point[0].unicode())
            digits[n++] = '.';
        else if (i == 0 && c == u'-')
            digits[n++] = '-';
        else if (!(i == 0 && c == u'+'))
            return std::nullopt;
    }
    double value = 0;
    const auto r = std::from_chars(digits, digits + n, value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != digits + n)
        return std::nullopt;
    return float(value);
}

} // namespace

TfrmRecord::TfrmRecord(QWidget* owner, std::unique_ptr<RecordClock> clock)
    : TDockableForm(owner),
      FClock(clock ? std::move(clock) : std::make_unique<SystemRecordClock>()) {
    SetCaption(QStringLiteral("Record"));
    SetTag(1); // entry of the tool-window table
    resize(632, 543);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(36);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    // The caption's padding spaces only centred it on the old button face;
    // the tool button lays icon and text out itself.
    btnClear = makeButton(toolbar, QStringLiteral("Clear"), QStringLiteral("Clear records"),
                          QStyle::SP_TrashIcon);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnSave = makeButton(toolbar, QStringLiteral("Save"), QStringLiteral("Save to file"),
                         QStyle::SP_DialogSaveButton);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnLoad = makeButton(toolbar, QStringLiteral("Load"), QStringLiteral("Load from file"),
                         QStyle::SP_DialogOpenButton);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnPrint = makeButton(toolbar, QStringLiteral("Print"), QStringLiteral("Print records"),
                          QStyle::SP_FileDialogContentsView);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // The exports share one button, so the toolbar fits a narrow dock.
    btnExport = makeButton(toolbar, QStringLiteral("Export"),
                           QStringLiteral("Export the records as PDF or CSV"), QStyle::SP_FileIcon);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setPopupMode(QToolButton::InstantPopup);
    auto* exports = new QMenu(btnExport);
    actExportPdf = exports->addAction(QStringLiteral("Export PDF\u2026"));
    actExportPdf->setObjectName(QStringLiteral("actExportPdf"));
    actExportCsv = exports->addAction(QStringLiteral("Export CSV\u2026"));
    actExportCsv->setObjectName(QStringLiteral("actExportCsv"));
    btnExport->setMenu(exports);
    for (QToolButton* b : {btnClear, btnSave, btnLoad, btnPrint, btnExport}) {
        b->setAccessibleName(b->toolTip());
        bar->addWidget(b);
    }
    bar->addStretch(1);

    FModel = new RecordModel(this);
    DBGrid1 = new RecordGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Recorded readings"));
    DBGrid1->setRecordModel(FModel);
    connect(DBGrid1, &RecordGrid::followingChanged, this, &TfrmRecord::FollowingChanged);

    lblRowLimit = new QLabel(this);
    lblRowLimit->setObjectName(QStringLiteral("lblRowLimit"));
    lblRowLimit->setAccessibleName(QStringLiteral("Row limit"));
    lblRowLimit->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff3cd; color: #5c4400; border-top: 1px solid #e6c65c;"
        " border-bottom: 1px solid #e6c65c; padding: 3px 6px; }"));
    lblRowLimit->hide();
    connect(FModel, &RecordModel::recordCountChanged, this, &TfrmRecord::UpdateRowLimit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(lblRowLimit);
    layout->addWidget(DBGrid1, 1);

    connect(btnClear, &QToolButton::clicked, this, &TfrmRecord::btnClearClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmRecord::btnSaveClick);
    connect(btnLoad, &QToolButton::clicked, this, &TfrmRecord::btnLoadClick);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmRecord::btnPrintClick);
    connect(actExportPdf, &QAction::triggered, this, &TfrmRecord::actExportPdfExecute);
    connect(actExportCsv, &QAction::triggered, this, &TfrmRecord::actExportCsvExecute);
    SetColumns();
}

TfrmRecord::~TfrmRecord() {
    FClock->StopTimer();
}

void TfrmRecord::SetMessageBoxes(MessageBoxes* boxes) {
    FBoxes = boxes ? boxes : &FQtBoxes;
}

void TfrmRecord::SetIsSave(bool value) {
    FIsSave = value;
    FHideColumn = !value;
    SetColumns();
    UpdateRowLimit();
}

QString TfrmRecord::Dot() const {
    return FCommander ? FCommander->Dot() : QLocale::system().decimalPoint();
}

QLocale TfrmRecord::Locale() const {
    return FCommander ? FCommander->Fs() : QLocale::system();
}

// --- settings ---------------------------------------------------------------

void TfrmRecord::RestartTimer() {
    if (FRuning && FRate > 0)
        // A rate from a hand-edited configuration file may exceed what a
        // timer can count in milliseconds.
        FClock->StartTimer(int(std::min<qint64>(qint64(FRate) * 1000, INT_MAX)),
                           [this] { tmrRecordTimer(); });
    else
        FClock->StopTimer();
}

void TfrmRecord::SetRate(int value) {
    if (value == FRate)
        return;
    FRate = value;
    RestartTimer();
}

void TfrmRecord::SetRuning(bool value) {
    FRuning = value;
    RestartTimer();
}

void TfrmRecord::SetRecord_IsInfinite(bool value) {
    FRecord_IsInfinite = value;
    UpdateRowLimit();
}

void TfrmRecord::SetRecord_Points(int value) {
    FRecord_Points = value;
    UpdateRowLimit();
}

void TfrmRecord::UpdateRowLimit() {
    // Recording stops adding rows silently while the LCD goes on; say so.
    const bool reached = !FIsSave && !FRecord_IsInfinite && RecordCount() >= FRecord_Points;
    if (reached)
        lblRowLimit->setText(
            QStringLiteral("Row limit of %1 reached: readings are not logged").arg(FRecord_Points));
    lblRowLimit->setVisible(reached);
    if (reached == FRowLimitReached)
        return;
    FRowLimitReached = reached;
    emit RowLimitReached(reached);
}

// --- packets ----------------------------------------------------------------

void TfrmRecord::Receive(const uint8_t* Data, uint32_t Size) {
    if (!Data)
        return;
    FData = QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
    FHaveNewData = true;
    const auto* copy = reinterpret_cast<const uint8_t*>(FData.constData());
    if (FIsSave) {
        ql::SavedReading saved;
        ql::DecodeSavedReading(copy, Size, saved);
        FLEAD_X = saved.measurement.has(ql::kFlagLeadX);
        if (Display(copy, Size) && FLEAD_X && RecordCount() > 0) {
            const int last = RecordCount() - 1;
            RecordRow row = FModel->store().row(last);
            row.mainValue = QStringLiteral("Lead Error");
            FModel->replaceRow(last, row);
        }
        return;
    }
    ql::Measurement m;
    ql::DecodeMeasurement(copy, Size, m);
    FLEAD_X = m.has(ql::kFlagLeadX);
    // With a lead error nothing is recorded; with a positive rate the interval
    // timer records the newest packet.
    if (!FLEAD_X && FRate <= 0)
        Display(copy, Size);
}

void TfrmRecord::tmrRecordTimer() {
    if (FData.isEmpty() || FIsSave || FLEAD_X || !FHaveNewData)
        return;
    Display(reinterpret_cast<const uint8_t*>(FData.constData()), uint32_t(FData.size()));
    FHaveNewData = false;
}

bool TfrmRecord::Display(const uint8_t* Data, uint32_t Size) {
    if (!Data)
        return false;
    const std::string dot = Dot().toStdString();
    ql::Measurement m;
    ql::DecodeStatus status;
    double savedTime = std::nan("");
    if (FIsSave) {
        ql::SavedReading saved;
        status = ql::DecodeSavedReading(Data, Size, saved, dot);
        m = std::move(saved.measurement);
        // A timestamp that is no real date leaves the row's time empty.
        savedTime = ql::PackedTimeToDateTime(saved.savedTime).value_or(std::nan(""));
    } else {
        status = ql::DecodeMeasurement(Data, Size, m, dot);
    }
    if (status != ql::DecodeStatus::Ok)
        return false;

    FMeasureCode = m.measureCode;
    FRange = m.range;
    SetModeNames(m);
    const ql::RangeBounds bounds =
        ql::NextRangeBounds(m.measureCode, m.range, ql::RangeBounds{FRangeMin, FRangeMax});
    FRangeMin = bounds.min;
    FRangeMax = bounds.max;
    SetMainValue(m);

    if (!FIsSave && FMainOL > 2)
        return false;
    // A file being loaded appends its rows one slice at a time: a live row
    // in between would break it up, and a restart would clear it half-way.
    // Such readings are passed over as over a full table; a restart waits
    // for the first reading after the load.
    if (!FIsSave && FLoader) {
        FOldValue = FMainValue;
        return true;
    }

    // A new function starts a new table: the reading that shows the change
    // becomes its first row. The old rows stay until that row is made.
    const bool restart = !FIsSave && FClear;
    if (!FIsSave && !restart) {
        const bool full = !FRecord_IsInfinite && RecordCount() >= FRecord_Points;
        if (full || (FIsSkipRepeat && FOldValue == FMainValue)) {
            FOldValue = FMainValue;
            return true;
        }
    }

    RecordRow row;
    row.modePrimary = FPriMode;
    row.modeSecondary = FSecMode;
    row.rangeMin = FRangeMin;
    row.rangeMax = FRangeMax;

    FAux1 = m.has(ql::kFlagAux1);
    FAux2 = m.has(ql::kFlagAux2);
    FAux3 = m.has(ql::kFlagAux3);
    FBar = m.has(ql::kFlagBar);
    FRel = m.has(ql::kFlagRel);
    FMaxMin = m.has(ql::kFlagMaxMin);
    FCOMP = m.has(ql::kFlagComp);
    FRecord_ = m.has(ql::kFlagRecord);
    QStringList other;
    if (FMaxMin)
        other << QStringLiteral("MaxMin");
    if (FRel)
        other << QStringLiteral("Rel");
    row.modeOther = other.join(u',');

    FChartUnit.reset();
    bool filled;
    if (FMaxMin)
        filled = FillMaxMin(m, row);
    else if (FCOMP)
        filled = FillCompare(m, row);
    else if (FRecord_)
        filled = FillRecord(m, row);
    else
        filled = FillNormal(m, row);
    if (!filled)
        return false;
    if (restart) {
        ClearRecords();
        FClear = false;
    }
    // Only now: a restart empties the chart's unit along with its curve.
    if (FChartUnit && FChart)
        FChart->SetAUnit(*FChartUnit);
    SetColumns();

    row.no = FIsSave ? FSaveID : RecordCount() + 1;
    row.time = FIsSave ? savedTime : FClock->Now();
    FModel->append(row);

    if (!FIsSave) {
        emit RowRecorded(row);
        // The chart marks changes of range and modes at the point they come with.
        if (FChart)
            FChart->NoteReading(m, row.mainUnit);
        ChartPoint(row.time, FFMainValue);
    }
    FOldValue = FMainValue;
    return true;
}

void TfrmRecord::SetModeNames(const ql::Measurement& m) {
    if (const auto pri = ql::PrimaryModeName(m.measureCode))
        FPriMode = fromUtf8(*pri);
    if (const auto sec = ql::SecondaryModeName(m.measureCode))
        FSecMode = fromUtf8(*sec);
    if (FIsSave)
        return;
    if (FPriMode != FPrevMode)
        FClear = true;
    FPrevMode = FPriMode;
}

void TfrmRecord::SetMainValue(const ql::Measurement& m) {
    FMainOL = m.main.overload;
    switch (FMainOL) {
    case 0:
        if (FIsSave)
            return;
        FMainValue = fromUtf8(m.main.text);
        if (FChart)
            FChart->SetYLableFormat(QString::fromStdString(ql::FixedFormatString(m.main.decimals)));
        FFMainValue = Locale().toFloat(FMainValue);
        return;
    case 1:
        FMainValue = QStringLiteral("OL");
        FFMainValue = float(FRangeMax);
        return;
    case 2:
        FMainValue = QStringLiteral("-OL");
        FFMainValue = float(FRangeMin);
        return;
    default:
        FMainValue = QStringLiteral("-----");
        FFMainValue = 0.0f;
        return;
    }
}

void TfrmRecord::SetColumns() {
    if (!DBGrid1)
        return;
    const bool compare = FCOMP && !FMaxMin;
    const bool show[3] = {FAux1 || !FHideColumn, FAux2 || !FHideColumn, FAux3 || !FHideColumn};
    for (int k = 0; k < 3; ++k) {
        const int valueColumn = RecordField::AAux1Value + 2 * k;
        // The compare layout writes texts into the value columns only.
        DBGrid1->setColumnHidden(valueColumn, !(compare || show[k]));
        DBGrid1->setColumnHidden(valueColumn + 1, compare || !show[k]);
    }
}

// --- value fillers ----------------------------------------------------------

bool TfrmRecord::FillNormal(const ql::Measurement& m, RecordRow& row) {
    if (Refuses(m.main.overload))
        return false;
    row.mainValue = fromUtf8(m.main.text);
    row.mainUnit = unitOf(m.main.unit);
    QString* values[3] = {&row.aux1Value, &row.aux2Value, &row.aux3Value};
    QString* units[3] = {&row.aux1Unit, &row.aux2Unit, &row.aux3Unit};
    for (int k = 0; k < 3; ++k) {
        if (!m.auxPresent[size_t(k)])
            continue;
        const ql::Reading& aux = m.aux[size_t(k)];
        if (Refuses(aux.overload))
            return false;
        *values[k] = fromUtf8(aux.text);
        *units[k] = unitOf(aux.unit);
    }
    return true;
}

bool TfrmRecord::FillMaxMin(const ql::Measurement& m, RecordRow& row) {
    const ql::Reading* readings[4] = {&m.main, &m.aux[0], &m.aux[1], &m.aux[2]};
    QString* values[4] = {&row.mainValue, &row.aux1Value, &row.aux2Value, &row.aux3Value};
    for (int k = 0; k < 4; ++k) {
        if (Refuses(readings[k]->overload))
            return false;
        *values[k] = fromUtf8(readings[k]->text);
    }
    const QString unit = unitOf(m.maxMinUnit);
    row.mainUnit = row.aux1Unit = row.aux2Unit = row.aux3Unit = unit;
    return true;
}

bool TfrmRecord::FillCompare(const ql::Measurement& m, RecordRow& row) {
    if (!FillMainWithChartUnit(m, row))
        return false;
    FCOMPMode = m.compare.mode;
    FCOMPResult = m.compare.result;
    FCOMPDot = m.compare.decimals;
    FCOMPValue1 = m.compare.value1;
    FCOMPValue2 = m.compare.value2;
    const std::string dot = Dot().toStdString();
    // A result other than pass or fail is no verdict: the LCD shows none
    // either, so the row does not claim a failure.
    switch (FCOMPResult) {
    case 0:
        row.modeOther = QStringLiteral("Comp Pass");
        break;
    case 1:
        row.modeOther = QStringLiteral("Comp Fail");
        break;
    default:
        row.modeOther = QStringLiteral("Comp");
        break;
    }
    row.aux1Value = fromUtf8(ql::CompareModeText(FCOMPMode));
    row.aux3Value = fromUtf8(ql::CompareLimitText(FCOMPValue1, FCOMPDot, dot));
    if (!row.aux1Value.isEmpty() && ql::CompareHasTwoLimits(FCOMPMode))
        row.aux2Value = fromUtf8(ql::CompareLimitText(FCOMPValue2, FCOMPDot, dot));
    return true;
}

bool TfrmRecord::FillRecord(const ql::Measurement& m, RecordRow& row) {
    return FillMainWithChartUnit(m, row);
}

// The compare and record layouts: the main value, and its unit also as the
// live chart's caption.
bool TfrmRecord::FillMainWithChartUnit(const ql::Measurement& m, RecordRow& row) {
    if (Refuses(m.main.overload))
        return false;
    row.mainValue = fromUtf8(m.main.text);
    row.mainUnit = unitOf(m.main.unit);
    if (!FIsSave)
        FChartUnit = row.mainUnit;
    return true;
}

// --- table and chart --------------------------------------------------------

void TfrmRecord::ChartPoint(double time, float value) {
    if (!FChart)
        return;
    uint8_t point[12];
    std::memcpy(point, &time, 8);
    std::memcpy(point + 8, &value, 4);
    FChart->Receive(point, sizeof point);
}

void TfrmRecord::ClearChart() {
    if (FChart)
        FChart->ClearCurve();
    FChartRowOffset = RecordCount();
}

void TfrmRecord::ClearRecords() {
    FModel->clear();
    ClearChart();
    emit TableEmptied();
}

void TfrmRecord::btnClearClick() {
    if (!FBoxes->Question(this,
                          QStringLiteral("Are you sure that you want to delete this record?")))
        return;
    ClearRecords();
}

std::optional<float> TfrmRecord::ChartValueOf(const RecordRow& row) const {
    if (row.mainValue == u"OL")
        return float(row.rangeMax);
    if (row.mainValue == u"-OL")
        return float(row.rangeMin);
    // Loading charts every row: a plain reading text is read without the
    // locale's general number parser, which is many times slower.
    if (const auto v = plainReading(row.mainValue, Dot()))
        return v;
    bool ok = false;
    const float v = Locale().toFloat(row.mainValue, &ok);
    return ok ? std::optional<float>(v) : std::nullopt;
}

void TfrmRecord::AppendLoadedRows(const QList<RecordRow>& rows) {
    // The loaded rows follow the rows already held; the chart shows only
    // them, so its first point belongs to the first loaded row.
    ClearChart();
    for (const RecordRow& row : rows)
        AppendLoadedRow(row);
}

void TfrmRecord::AppendLoadedRow(const RecordRow& row) {
    // A main value that is no number ("-----", "Lead Error") is charted at 0,
    // as the live table charts "-----".
    FModel->append(row);
    ChartPoint(row.time, ChartValueOf(row).value_or(0.0f));
}
