// The chart's data: series with their history and displayed run, the
// chart's construction, series list, Clear, zoom reset and properties.

#include "uWaveform.h"

#include "HugePages.h"
#include "uWaveformDraw.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cmath>

using namespace wfdraw;

// ---------------------------------------------------------------------------
// TWaveformSeries

TWaveformSeries::TWaveformSeries(QObject* owner) : QObject(owner) {
    FAxisYFormat = QStringLiteral("%.2f");
}

void TWaveformSeries::SetColor(const QColor& value) {
    if (value == FColor)
        return;
    FColor = value;
    RequestRepaint();
}

void TWaveformSeries::SetAxisYFormat(const QString& value) {
    if (value == FAxisYFormat)
        return;
    FAxisYFormat = value;
    RequestRepaint();
}

void TWaveformSeries::RequestRepaint() {
    if (FSeriesParent)
        FSeriesParent->Invalidate();
}

// The span points into the history vector, so an append that makes the vector grow leaves a span
// taken before it pointing at freed storage.
std::span<const double> TWaveformSeries::YValues() const {
    return {FBackYValues.data() + FDispStart, static_cast<std::size_t>(FDispCount)};
}

void TWaveformSeries::Clear() {
    FBackYValues.clear();
    FBackXValues.clear();
    FSummary.Clear();
    FSums.Clear();
    // An empty history has no backward step, so the order flag starts true again.
    FXAscending = true;
    FDispStart = 0;
    FDispCount = 0;
    FPointCount = 0;
    FXStep = 0;
    FYStep = 0;
}

// The first append to any series after the chart was built or cleared empties that series and
// marks the chart as started. Later appends to this or any other series do not clear.
void TWaveformSeries::AddXYValue(double XValue, double YValue) {
    TWaveform* chart = FSeriesParent;
    if (chart && !chart->FInitFlag) {
        chart->FInitFlag = true;
        Clear();
    }
    // This must run before the push_back so that back() is still the previous X value.
    NoteAppended(XValue);
    const std::size_t capacity = FBackYValues.capacity();
    FBackYValues.push_back(YValue);
    FBackXValues.push_back(XValue);
    // A change of capacity means the vector moved to a new block. Only then are the new blocks
    // advised, not on every append.
    if (FBackYValues.capacity() != capacity) {
        // Moved to a larger block: its pages are new.
        AdviseHugePages(FBackYValues.data(), FBackYValues.capacity() * sizeof(double));
        AdviseHugePages(FBackXValues.data(), FBackXValues.capacity() * sizeof(double));
    }
    // The summary and the running sums grow in step with the history, so min/max and statistics
    // over any run stay available.
    FSummary.Append(YValue);
    FSums.Append(XValue, YValue);
    // A series without a chart always counts as shown. While the chart is zoomed or a zoom is
    // being dragged, the value goes into the history only, and ExitZoom shows it later.
    const bool shown = !chart || (!chart->FZoomed && !chart->FZooming);
    if (!shown)
        return;
    // The displayed run reaches to the end of the history again (it already
    // does unless the zoom flag was cleared without leaving the zoom).
    FDispCount = static_cast<qsizetype>(FBackYValues.size()) - FDispStart;
    if (chart)
        chart->Invalidate();
}

void TWaveformSeries::NoteAppended(double XValue) {
    // A clock set back (or a NaN time) leaves the order of the points to
    // their sample numbers.
    if (!std::isfinite(XValue) || (!FBackXValues.empty() && XValue < FBackXValues.back()))
        FXAscending = false;
}

// The X value is the sample number, that is the history length before the append. When this append
// will clear the series, the X value is 0 instead, because the old length would be stale. Example:
// a cleared chart whose series held 50 values gets X 0, not 50.
void TWaveformSeries::AddYValue(double YValue) {
    TWaveform* chart = FSeriesParent;
    const bool clears = chart && !chart->FInitFlag;
    AddXYValue(clears ? 0.0 : static_cast<double>(FBackYValues.size()), YValue);
}

// Both arrays are taken by value and moved into the history. Example: 5 X values and 3 Y values
// keep only the first 3 of each.
void TWaveformSeries::AddXYValues(TArrOfDouble XValues, TArrOfDouble YValues) {
    Clear();
    const std::size_t n = std::min(XValues.size(), YValues.size());
    XValues.resize(n);
    YValues.resize(n);
    FBackXValues = std::move(XValues);
    FBackYValues = std::move(YValues);
    AdviseHugePages(FBackXValues.data(), n * sizeof(double));
    AdviseHugePages(FBackYValues.data(), n * sizeof(double));
    FSummary.Assign(FBackYValues.data(), n);
    FSums.Assign(FBackXValues.data(), FBackYValues.data(), n);
    FXAscending = true;
    // The loop stops at the first X value smaller than the one before it. A NaN also fails the >=
    // test.
    for (std::size_t i = 1; i < n && FXAscending; ++i)
        FXAscending = FBackXValues[i] >= FBackXValues[i - 1];
    // This catches a first value that is NaN or infinite. The pairwise test misses that case for a
    // single point, or for a first value of -infinity.
    if (n > 0 && !std::isfinite(FBackXValues[0]))
        FXAscending = false;
    FDispStart = 0;
    FDispCount = static_cast<qsizetype>(n);
    RequestRepaint();
}

// The X values are 0 to n-1, the sample numbers.
void TWaveformSeries::AddYValues(TArrOfDouble Values) {
    TArrOfDouble xs(Values.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<double>(i);
    AddXYValues(std::move(xs), std::move(Values));
}

// `first` and `last` are inclusive indices into the current displayed run, not into the history.
// Example: start 100, count 50 and a slice (10, 19) give start 110 and count 10.
void TWaveformSeries::SliceDisplayed(qsizetype first, qsizetype last) {
    if (FDispCount == 0)
        return;
    // A series shorter than the main one keeps what it has of the slice.
    last = std::min(last, FDispCount - 1);
    // After clamping, an empty slice leaves an empty run placed at the end of the old one.
    if (first > last) {
        FDispStart += FDispCount;
        FDispCount = 0;
        return;
    }
    FDispStart += first;
    FDispCount = last - first + 1;
}

void TWaveformSeries::ShowAll() {
    FDispStart = 0;
    FDispCount = static_cast<qsizetype>(FBackYValues.size());
}

// With a manual range, the series' own range is left as it was. Without "fit to data" the range is
// widened to include 0. Example: values 3..7 give 0..7, while -2..5 stays -2..5.
void TWaveformSeries::CalcMinMax(bool axisYAuto, bool fitToData) {
    if (!axisYAuto)
        return;
    FAxisYMin = 0;
    FAxisYMax = 0;
    if (FDispCount == 0)
        return;
    const auto [lo, hi] =
        FSummary.MinMax(FBackYValues.data(), FDispStart, FDispStart + FDispCount - 1);
    FAxisYMin = fitToData ? lo : std::min(0.0, lo);
    FAxisYMax = fitToData ? hi : std::max(0.0, hi);
}

// Example: with FYBase 2 and FYStep 10, the value 4.5 gives (4.5 − 2) · 10 = 25 before P.
int TWaveformSeries::PixelY(double v) const {
    return P((v - FYBase) * FYStep);
}

// On a time axis the point is placed by its X value's distance from FX0. Otherwise it is placed by
// its displayed index, evenly spaced.
int TWaveformSeries::PointX(qsizetype i) const {
    if (FTimeAxis)
        return P((DisplayedX(i) - FX0) * FXStep);
    return P(static_cast<double>(i) * FXStep);
}

QPoint TWaveformSeries::Point(qsizetype i) const {
    return {PointX(i), PixelY(DisplayedY(i))};
}

bool TWaveformSeries::BreakBefore(qsizetype i) const {
    // A FGapLimit of 0 never breaks the line.
    return FTimeAxis && i > 0 && FGapLimit > 0 && DisplayedX(i) - DisplayedX(i - 1) > FGapLimit;
}

// The points of the last paint may outnumber the displayed run once it has been sliced or cleared
// since then, so the count is capped by the run.
qsizetype TWaveformSeries::PointCount() const {
    return std::min(FPointCount, FDispCount);
}

// ---------------------------------------------------------------------------
// TWaveform

TWaveform::TWaveform(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole widget, so Qt does not need to erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The main series is a child of the chart and is also entered in the series list.
    FMainSeries = new TWaveformSeries(this);
    FMainSeries->SetColor(QColor(0, 255, 0));
    AddSeries(FMainSeries);
    resize(105, 105);
    FDialogs = std::make_unique<TQtWaveformDialogs>();
    CreatePopupMenu();
}

TWaveform::~TWaveform() {
    // Series owned elsewhere may outlive the chart: they must not point back.
    QList<TWaveformSeries*> known = findChildren<TWaveformSeries*>();
    known.append(QList<TWaveformSeries*>(FSeries.begin(), FSeries.end()));
    for (TWaveformSeries* s : known) {
        // Child series are destroyed after this body has run. Their destroyed signal would
        // otherwise run the AddSeries lambda on a chart that is already being torn down.
        disconnect(s, nullptr, this, nullptr);
        if (s->FSeriesParent == this)
            s->FSeriesParent = nullptr;
    }
}

void TWaveform::AddSeries(TWaveformSeries* ASeries) {
    if (!ASeries)
        return;
    ASeries->FSeriesParent = this;
    FSeries.push_back(ASeries);
    // The list does not own its series; one destroyed elsewhere leaves it.
    connect(ASeries, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase(FSeries, gone);
        if (FMainSeries == gone)
            FMainSeries = FSeries.empty() ? nullptr : FSeries.front();
        if (!FMainSeries) {
            FMainSeries = new TWaveformSeries(this);
            AddSeries(FMainSeries);
        }
        Invalidate();
    });
    Invalidate();
}

// The new main series is not added to the list.
void TWaveform::SetMainSeries(TWaveformSeries* value) {
    if (!value || value == FMainSeries)
        return;
    FMainSeries = value;
    Invalidate();
}

// at() throws std::out_of_range for a bad index. The new series gets neither this chart as its
// parent nor the destroyed connection.
void TWaveform::SetSeries(int index, TWaveformSeries* value) {
    if (!value)
        return;
    FSeries.at(index) = value;
    Invalidate();
}

void TWaveform::Clear() {
    for (TWaveformSeries* s : FSeries)
        s->Clear();
    // With the flag cleared, the next append to any series starts the chart again.
    FInitFlag = false;
    FEvents.clear();
    ResetCursorAndZoom();
}

// Unlike SetAxisYMin and SetAxisYMax, this repaints.
void TWaveform::AxisYSetMinMax(double AMin, double AMax) {
    FAxisYMin = AMin;
    FAxisYMax = AMax;
    Invalidate();
}

void TWaveform::ExitZoom() {
    for (TWaveformSeries* s : FSeries)
        s->ShowAll();
    ResetCursorAndZoom();
}

void TWaveform::ResetCursorAndZoom() {
    FPreIndicatorX = -1;
    FIndicatorIndex = -1;
    FIndicatorText.clear();
    FZooming = false;
    FZoomed = false;
    FZoomSelectRect = QImage();
    FOverlay = Overlay::Indicator;
    Invalidate();
    // ZoomChanged(false) is emitted even when no zoom was shown.
    emit ZoomChanged(false);
}

void TWaveform::AddEvent(qsizetype historyIndex, const QString& text) {
    if (historyIndex < 0 || text.isEmpty())
        return;
    // Marks come in the order of the points they belong to; one out of order
    // is put in its place so lookups can bisect.
    auto at = std::upper_bound(FEvents.begin(), FEvents.end(), historyIndex,
                               [](qsizetype i, const TEvent& e) { return i < e.index; });
    FEvents.insert(at, TEvent{historyIndex, text});
    Invalidate();
}

QStringList TWaveform::EventsAt(int index) const {
    QStringList out;
    const TWaveformSeries* M = FMainSeries;
    // This assumes a main series exists, which the destroyed handler keeps true.
    if (index < 0 || index >= M->FDispCount)
        return out;
    // The displayed index is turned into a history index. Example: a run starting at 100 and index
    // 5 give 105.
    const qsizetype k = M->FDispStart + index;
    auto at = std::lower_bound(FEvents.begin(), FEvents.end(), k,
                               [](const TEvent& e, qsizetype i) { return e.index < i; });
    for (; at != FEvents.end() && at->index == k; ++at)
        out << at->text;
    return out;
}

TWaveform::TDisplayedStats TWaveform::DisplayedStats() const {
    TDisplayedStats out;
    const TWaveformSeries* M = FMainSeries;
    if (M->FDispCount == 0)
        return out;
    // The range from first to last is inclusive and covers the displayed run.
    const std::size_t first = static_cast<std::size_t>(M->FDispStart);
    const std::size_t last = first + static_cast<std::size_t>(M->FDispCount) - 1;
    out.count = M->FDispCount;
    const auto [lo, hi] = M->FSummary.MinMax(M->FBackYValues.data(), first, last);
    out.min = lo;
    out.max = hi;
    const TRunningSums::Result r =
        M->FSums.Range(M->FBackXValues.data(), M->FBackYValues.data(), first, last);
    out.mean = r.mean;
    out.stdDev = r.stdDev;
    out.slope = r.slope;
    out.hasSlope = r.hasSlope;
    return out;
}

QString TWaveform::CaptionText() const {
    const TWaveformSeries* M = FMainSeries;
    if (M->FDispCount == 0)
        return {};
    // Without a date-time axis, an empty format falls back to "%.0f". With one, an empty date
    // format selects both fallback patterns, ignoring any time format that is set.
    auto text = [this](double v) {
        if (!FAxisXIsDatetime)
            return FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v);
        const bool fallback = FAxisXDateFormat.isEmpty();
        return FormatDateTime(fallback ? QStringLiteral("yyyy/mm/dd") : FAxisXDateFormat, v) +
               QLatin1Char(' ') +
               FormatDateTime(fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v);
    };
    QStringList parts;
    if (!FCaptionUnit.trimmed().isEmpty())
        parts << FCaptionUnit.trimmed();
    // Example: a unit of " V " and X values 0 and 99 give "V,  0 – 99".
    parts << text(M->DisplayedX(0)) + QStringLiteral(" \u2013 ") +
                 text(M->DisplayedX(M->FDispCount - 1));
    return parts.join(QStringLiteral(",  "));
}

// --- properties ------------------------------------------------------------

namespace {
// Stores `value` and says whether the field changed: the repaint-on-change
// properties repaint only then.
template <typename T> bool AssignChanged(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TWaveform::SetAxisYAuto(bool value) {
    if (AssignChanged(FAxisYAuto, value))
        Invalidate();
}

void TWaveform::SetAxisYMin(double value) {
    // This only stores the value; it shows with the next full repaint.
    FAxisYMin = value;
}

void TWaveform::SetAxisYMax(double value) {
    FAxisYMax = value;
}

void TWaveform::SetAxisXLabels(bool value) {
    if (AssignChanged(FAxisXLabels, value))
        Invalidate();
}

void TWaveform::SetAxisXLabelIntervalMin(double value) {
    if (AssignChanged(FAxisXLabelIntervalMin, value))
        Invalidate();
}

void TWaveform::SetAxisXIsDatetime(bool value) {
    if (AssignChanged(FAxisXIsDatetime, value))
        Invalidate();
}

void TWaveform::SetAxisXFormat(const QString& value) {
    if (AssignChanged(FAxisXFormat, value))
        Invalidate();
}

void TWaveform::SetAxisXDateFormat(const QString& value) {
    if (AssignChanged(FAxisXDateFormat, value))
        Invalidate();
}

void TWaveform::SetAxisXTimeFormat(const QString& value) {
    if (AssignChanged(FAxisXTimeFormat, value))
        Invalidate();
}

void TWaveform::SetAxisYLabels(bool value) {
    if (AssignChanged(FAxisYLabels, value))
        Invalidate();
}

void TWaveform::SetAxisYLabelIntervalMin(double value) {
    if (AssignChanged(FAxisYLabelIntervalMin, value))
        Invalidate();
}

void TWaveform::SetIndicatorShow(bool value) {
    if (value == FIndicatorShow)
        return;
    FIndicatorShow = value;
    // Turning the cursor on draws nothing until it moves.
    if (!value) {
        FIndicatorIndex = -1;
        FPreIndicatorX = -1;
        FIndicatorText.clear();
        // Only the cursor line goes: the picture under it is kept.
        update();
    }
}

void TWaveform::SetShowZeroLine(bool value) {
    if (AssignChanged(FShowBaseLine, value))
        Invalidate();
}

void TWaveform::SetLabelColor(const QColor& value) {
    if (AssignChanged(FLabelColor, value))
        Invalidate();
}

void TWaveform::SetColor(const QColor& value) {
    if (AssignChanged(FColor, value))
        Invalidate();
}

void TWaveform::SetFontColor(const QColor& value) {
    if (AssignChanged(FFontColor, value))
        Invalidate();
}

void TWaveform::SetMargins(const QMargins& value) {
    if (AssignChanged(FMargins, value))
        Invalidate();
}

void TWaveform::SetFitToData(bool value) {
    SetCheckedOption(FFitToData, value);
}

void TWaveform::SetTimeAxis(bool value) {
    SetCheckedOption(FTimeAxis, value);
}

// The two view options are also the context menu's check marks.
void TWaveform::SetCheckedOption(bool& field, bool value) {
    if (!AssignChanged(field, value))
        return;
    // The menu items are null until CreatePopupMenu runs. Both are set again from their fields,
    // whichever option changed.
    if (miFitToData)
        miFitToData->setChecked(FFitToData);
    if (miTimeAxis)
        miTimeAxis->setChecked(FTimeAxis);
    Invalidate();
}

void TWaveform::SetSummaryDrawing(bool value) {
    if (AssignChanged(FSummaryDrawing, value))
        Invalidate();
}

void TWaveform::SetDialogs(std::unique_ptr<TWaveformDialogs> dialogs) {
    // A null argument keeps the current dialogs.
    if (dialogs)
        FDialogs = std::move(dialogs);
}

void TWaveform::Invalidate() {
    // The flag makes the next paint redraw from the data instead of reusing the last picture.
    FDirty = true;
    update();
}
