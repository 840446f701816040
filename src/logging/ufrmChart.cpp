/*
 * Builds the Chart tool window: a read-out bar with a Live button, a line for statistics and
 * events, and a TWaveform that plots the points. Receive appends each point. NoteReading, called
 * just before it, collects event texts for changes of range or mode, and Receive attaches them to
 * the new point. A move of the cursor line runs wfTrend0IndicatorValue, which maps the chart point
 * to a row of the record window and fills the read-outs. UpdateStatistics rebuilds the statistics
 * line and the chart's accessible description on every paint and read-out change.
 */
#include "ufrmChart.h"

#include "ChartFormSettings.h"
#include "Measurement.h"
#include "uWaveform.h"
#include "ufrmRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Creates a read-only edit that starts as "0", at a fixed width; the Qt parent owns it.
QLineEdit* makeReadOut(QWidget* parent, int width, const QString& hint, const QString& name) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setReadOnly(true);
    edit->setFixedWidth(width);
    edit->setToolTip(hint);
    edit->setAccessibleName(name);
    return edit;
}

// "Range 60 V" for the range labelled "-60 - 60" in volts: the full scale reads best.
QString RangeText(const ql::Measurement& m, const QString& unit) {
    const auto labels = ql::RangeLabels(m.measureCode);
    QString label = QString::number(m.range);
    // The range is a 1-based index into the labels. When it falls outside them, its plain number
    // is kept. Example: range 2 labelled "-60 - 60" keeps the part after the last " - ", giving
    // "60", then "60 V".
    if (m.range >= 1 && m.range <= labels.size()) {
        const std::string_view l = labels[m.range - 1];
        label = QString::fromUtf8(l.data(), qsizetype(l.size())).section(QStringLiteral(" - "), -1);
    }
    // trimmed() removes the trailing space when the unit is empty.
    return (label + u' ' + unit).trimmed();
}

} // namespace

TfrmChart::TfrmChart(QWidget* owner) : TDockableForm(owner) {
    SetCaption(QStringLiteral("Chart"));
    SetTag(3); // entry of the tool-window table
    resize(697, 484);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(4);
    row->addStretch(1);
    btnLive = new QToolButton(bar);
    btnLive->setObjectName(QStringLiteral("btnLive"));
    btnLive->setText(QStringLiteral("Live"));
    btnLive->setAccessibleName(QStringLiteral("Live: show the whole growing curve"));
    btnLive->setToolTip(QStringLiteral("Leave the zoom and show the whole curve as it grows "
                                       "(Esc). Drag to the lower right to zoom in, to the "
                                       "upper left to zoom out."));
    // Hidden until the chart reports a zoom; the ZoomChanged connection below shows or hides it
    // with the zoom state.
    btnLive->hide();
    connect(btnLive, &QToolButton::clicked, this, &TfrmChart::GoLive);
    // Inserted at 0, ahead of the stretch, so it sits at the left edge while the read-outs stay at
    // the right.
    row->insertWidget(0, btnLive);
    edtSamplesIndex = makeReadOut(bar, 78, QStringLiteral("Index"), QStringLiteral("Cursor index"));
    edtSamplesIndex->setObjectName(QStringLiteral("edtSamplesIndex"));
    edtXVal = makeReadOut(bar, 162, QStringLiteral("Time"), QStringLiteral("Cursor time"));
    edtXVal->setObjectName(QStringLiteral("edtXVal"));
    edtYVal2 = makeReadOut(bar, 78, QStringLiteral("Value"), QStringLiteral("Cursor value"));
    edtYVal2->setObjectName(QStringLiteral("edtYVal2"));
    lblUnit = new QLabel(bar);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    lblUnit->setAccessibleName(QStringLiteral("Unit"));
    lblUnit->setMinimumWidth(36);
    row->addWidget(new QLabel(QStringLiteral("Index:"), bar));
    row->addWidget(edtSamplesIndex);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Time:"), bar));
    row->addWidget(edtXVal);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Value:"), bar));
    row->addWidget(edtYVal2);
    row->addWidget(lblUnit);

    // Statistics of the shown span, and the events under the cursor.
    auto* info = new QWidget(this);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(8, 0, 8, 2);
    lblStats = new QLabel(info);
    lblStats->setObjectName(QStringLiteral("lblStats"));
    lblStats->setAccessibleName(QStringLiteral("Statistics of the shown span"));
    lblStats->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblEvents = new QLabel(info);
    lblEvents->setObjectName(QStringLiteral("lblEvents"));
    lblEvents->setAccessibleName(QStringLiteral("Events under the cursor"));
    infoRow->addWidget(lblStats, 1);
    infoRow->addWidget(lblEvents);

    wfTrend0 = new TWaveform(this);
    ApplyChartFormSettings(*wfTrend0);
    wfTrend0->setAccessibleName(QStringLiteral("Chart of the main reading"));
    wfTrend0->setToolTip(QStringLiteral("Drag to the lower right to zoom in, to the upper left "
                                        "to zoom out; Esc shows the whole curve."));
    connect(wfTrend0, &TWaveform::OnIndicatorValue, this, &TfrmChart::wfTrend0IndicatorValue);
    connect(wfTrend0, &TWaveform::ZoomChanged, btnLive, &QWidget::setVisible);
    // A zoom or its end takes the cursor away, and with it its events.
    connect(wfTrend0, &TWaveform::ZoomChanged, lblEvents, &QLabel::clear);
    // The statistics follow the span that was just painted, so zooming or new points update them.
    connect(wfTrend0, &TWaveform::OnPaint, this, &TfrmChart::UpdateStatistics);
    connect(wfTrend0, &TWaveform::ViewOptionsChanged, this, &TfrmChart::ViewOptionsChanged);

    // The chart is painted: a screen reader gets its cursor read-out, the
    // statistics and the events as the chart's description.
    wfTrend0->setAccessibleName(QStringLiteral("Chart of the main reading"));
    // Cursor moves change these edits, and each change refreshes the accessible description.
    for (QLineEdit* edit : {edtSamplesIndex, edtXVal, edtYVal2})
        connect(edit, &QLineEdit::textChanged, this, &TfrmChart::UpdateStatistics);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(info);
    layout->addWidget(wfTrend0, 1);
    // Sets the first statistics text ("No points") before any data arrives.
    UpdateStatistics();
}

void TfrmChart::Receive(const uint8_t* Data, uint32_t Size) {
    if (!Data || Size < 12)
        return;
    double x;
    float y;
    // memcpy reads the unaligned double and float in host byte order.
    std::memcpy(&x, Data, 8);
    std::memcpy(&y, Data + 8, 4);
    // A zoomed view holds still: the point is collected and shows with "Live".
    wfTrend0->MainSeries()->AddXYValue(x, double(y));
    // The index of the point just added: after the tenth value, at is 9.
    const qsizetype at = qsizetype(wfTrend0->MainSeries()->BackYValues().size()) - 1;
    // The events noted for this reading mark this point, then are dropped so they appear only
    // once.
    for (const QString& text : FPendingEvents)
        wfTrend0->AddEvent(at, text);
    FPendingEvents.clear();
}

void TfrmChart::NoteReading(const ql::Measurement& m, const QString& unit) {
    wfTrend0->SetCaptionUnit(unit);
    const TReadingState now{RangeText(m, unit), m.has(ql::kFlagRel), m.has(ql::kFlagHold),
                            m.has(ql::kFlagMaxMin)};
    // Events from an earlier reading that never got a point are discarded here.
    FPendingEvents.clear();
    // The first reading after a clear only sets the baseline and marks nothing.
    if (FLastState) {
        auto onOff = [this](const char* what, bool value) {
            FPendingEvents << QStringLiteral("%1 %2").arg(
                QLatin1String(what), value ? QStringLiteral("on") : QStringLiteral("off"));
        };
        // Example: a change from "6 V" to "60 V" adds "Range 60 V".
        if (now.range != FLastState->range)
            FPendingEvents << QStringLiteral("Range %1").arg(now.range);
        if (now.rel != FLastState->rel)
            onOff("Rel", now.rel);
        if (now.hold != FLastState->hold)
            onOff("Hold", now.hold);
        if (now.maxMin != FLastState->maxMin)
            onOff("MaxMin", now.maxMin);
    }
    FLastState = now;
}

bool TfrmChart::FitToData() const {
    return wfTrend0->FitToData();
}

bool TfrmChart::TimeAxis() const {
    return wfTrend0->TimeAxis();
}

void TfrmChart::SetViewOptions(bool fitToData, bool timeAxis) {
    wfTrend0->SetFitToData(fitToData);
    wfTrend0->SetTimeAxis(timeAxis);
}

void TfrmChart::GoLive() {
    wfTrend0->ExitZoom();
}

QString TfrmChart::StatisticsText() const {
    const TWaveform::TDisplayedStats s = wfTrend0->DisplayedStats();
    if (s.count == 0)
        return QStringLiteral("No points");
    // Without a set format, values show with two decimals.
    const QString format = FXLableFormat.isEmpty() ? QStringLiteral("%.2f") : FXLableFormat;
    auto value = [&format](double v) { return TWaveform::FormatValue(format, v); };
    // Spread and slope are small beside the values: three significant digits.
    auto small = [](double v) { return TWaveform::FormatValue(QStringLiteral("%.3g"), v); };
    QString text = QStringLiteral("%1 %2   Min %3   Max %4   Mean %5   Std dev %6")
                       .arg(s.count)
                       .arg(s.count == 1 ? QStringLiteral("point") : QStringLiteral("points"),
                            value(s.min), value(s.max), value(s.mean), small(s.stdDev));
    // X is a date-time in days: a slope per day is 24 times one per hour.
    if (s.hasSlope)
        text += QStringLiteral("   Slope %1/h").arg(small(s.slope / 24.0));
    return text;
}

void TfrmChart::UpdateStatistics() {
    const QString text = StatisticsText();
    // This runs on every chart paint, so an unchanged text is not set again.
    if (lblStats->text() != text)
        lblStats->setText(text);
    // The cursor part appears only while the time read-out holds text, and the events part only
    // while events are shown.
    wfTrend0->setAccessibleDescription(
        (edtXVal->text().isEmpty() ? QString()
                                   : QStringLiteral("Cursor at row %1, time %2, value %3 %4. ")
                                         .arg(edtSamplesIndex->text(), edtXVal->text(),
                                              edtYVal2->text(), lblUnit->text())) +
        text +
        (lblEvents->text().isEmpty() ? QString() : QStringLiteral(". ") + lblEvents->text()));
}

void TfrmChart::ShowEventsAt(quint32 Index) {
    const QStringList events = wfTrend0->EventsAt(int(Index));
    lblEvents->setText(events.isEmpty()
                           ? QString()
                           : QStringLiteral("Events: ") + events.join(QStringLiteral(", ")));
}

void TfrmChart::SetYLableFormat(const QString& value) {
    // An unchanged format returns early, so the axis and the series are not set again.
    if (value == FXLableFormat)
        return;
    FXLableFormat = value;
    wfTrend0->SetAxisYFormat(value);
    wfTrend0->MainSeries()->SetAxisYFormat(value);
}

void TfrmChart::SetAUnit(const QString& value) {
    FAUnit = value;
    lblUnit->setText(value);
    // An empty unit leaves the chart's caption unit as it was.
    if (!value.isEmpty())
        wfTrend0->SetCaptionUnit(value);
}

void TfrmChart::ClearCurve() {
    wfTrend0->Clear();
    // With no last state, the next reading is a baseline again and marks no events.
    FLastState.reset();
    FPendingEvents.clear();
    lblEvents->clear();
    // The unit and the cursor's row belonged to the curve just dropped: kept,
    // a "V" would stand beside the Hz readings of the next function.
    SetAUnit(QString());
    ClearReadOut();
}

void TfrmChart::ClearReadOut() {
    edtSamplesIndex->clear();
    edtXVal->clear();
    edtYVal2->clear();
}

void TfrmChart::SetConnected(bool connected) {
    // A disconnect changes nothing here; the curve and cursor stay.
    if (connected) {
        SetAUnit(QString());
        ClearReadOut();
    }
}

void TfrmChart::wfTrend0IndicatorValue(quint32 Index, bool& Handled) {
    // The move counts as handled even when the read-outs are left unchanged.
    Handled = true;
    // Events are shown before the record check, so they appear even without a record window.
    ShowEventsAt(Index);
    if (!FRecord || FRecord->RecordCount() == 0)
        return;
    // Index is a position among the series' shown indexes. Each entry gives k, a position in its
    // stored X values, and both are bounds-checked.
    const TIndexView indexes = wfTrend0->MainSeries()->YValueIndexs();
    if (qsizetype(Index) >= indexes.size())
        return;
    const qint32 k = indexes[Index];
    const auto& xs = wfTrend0->MainSeries()->BackXValues();
    if (k < 0 || size_t(k) >= xs.size())
        return;
    const double t = xs[size_t(k)];
    edtXVal->setText(TWaveform::FormatDateTime(wfTrend0->AxisXDateFormat(), t) + u' ' +
                     TWaveform::FormatDateTime(wfTrend0->AxisXTimeFormat(), t));
    // Chart point k shows table row ChartRowOffset() + k; the grid is not moved.
    const int row = FRecord->ChartRowOffset() + k;
    if (row < 0 || row >= FRecord->RecordCount())
        return;
    edtYVal2->setText(FRecord->Store().mainValue(row));
    lblUnit->setText(FRecord->Store().mainUnit(row));
    edtSamplesIndex->setText(QString::number(row + 1));
    // lblUnit is a label, not one of the connected edits, so this call brings the new unit into
    // the description.
    UpdateStatistics();
}
