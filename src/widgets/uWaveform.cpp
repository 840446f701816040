// The chart's data: series with their history and displayed run, the
// chart's construction, series list, Clear, zoom reset and properties.

#include "uWaveform.h"

#include "uWaveformDraw.h"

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

std::span<const double> TWaveformSeries::YValues() const {
    return {FBackYValues.data() + FDispStart, static_cast<std::size_t>(FDispCount)};
}

void TWaveformSeries::Clear() {
    FBackYValues.clear();
    FBackXValues.clear();
    FSummary.Clear();
    FDispStart = 0;
    FDispCount = 0;
    FPointCount = 0;
    FXStep = 0;
    FYStep = 0;
}

void TWaveformSeries::AddXYValue(double XValue, double YValue) {
    TWaveform* chart = FSeriesParent;
    if (chart && !chart->FInitFlag) {
        chart->FInitFlag = true;
        Clear();
    }
    FBackYValues.push_back(YValue);
    FBackXValues.push_back(XValue);
    FSummary.Append(YValue);
    const bool shown = !chart || (!chart->FZoomed && !chart->FZooming);
    if (!shown)
        return;
    // The displayed run reaches to the end of the history again (it already
    // does unless the zoom flag was cleared without leaving the zoom).
    FDispCount = static_cast<qsizetype>(FBackYValues.size()) - FDispStart;
    if (chart)
        chart->Invalidate();
}

void TWaveformSeries::AddYValue(double YValue) {
    TWaveform* chart = FSeriesParent;
    const bool clears = chart && !chart->FInitFlag;
    AddXYValue(clears ? 0.0 : static_cast<double>(FBackYValues.size()), YValue);
}

void TWaveformSeries::AddXYValues(TArrOfDouble XValues, TArrOfDouble YValues) {
    Clear();
    const std::size_t n = std::min(XValues.size(), YValues.size());
    XValues.resize(n);
    YValues.resize(n);
    FBackXValues = std::move(XValues);
    FBackYValues = std::move(YValues);
    FSummary.Assign(FBackYValues.data(), n);
    FDispStart = 0;
    FDispCount = static_cast<qsizetype>(n);
    RequestRepaint();
}

void TWaveformSeries::AddYValues(TArrOfDouble Values) {
    TArrOfDouble xs(Values.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<double>(i);
    AddXYValues(std::move(xs), std::move(Values));
}

void TWaveformSeries::SliceDisplayed(qsizetype first, qsizetype last) {
    if (FDispCount == 0)
        return;
    // A series shorter than the main one keeps what it has of the slice.
    last = std::min(last, FDispCount - 1);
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

void TWaveformSeries::CalcMinMax(bool axisYAuto) {
    if (!axisYAuto)
        return;
    FAxisYMin = 0;
    FAxisYMax = 0;
    if (FDispCount == 0)
        return;
    const auto [lo, hi] =
        FSummary.MinMax(FBackYValues.data(), FDispStart, FDispStart + FDispCount - 1);
    FAxisYMin = std::min(0.0, lo);
    FAxisYMax = std::max(0.0, hi);
}

int TWaveformSeries::PixelY(double v) const {
    return P(v * FYStep);
}

QPoint TWaveformSeries::Point(qsizetype i) const {
    return {P(static_cast<double>(i) * FXStep), PixelY(DisplayedY(i))};
}

qsizetype TWaveformSeries::PointCount() const {
    return std::min(FPointCount, FDispCount);
}

// ---------------------------------------------------------------------------
// TWaveform

TWaveform::TWaveform(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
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

void TWaveform::SetMainSeries(TWaveformSeries* value) {
    if (!value || value == FMainSeries)
        return;
    FMainSeries = value;
    Invalidate();
}

void TWaveform::SetSeries(int index, TWaveformSeries* value) {
    if (!value)
        return;
    FSeries.at(index) = value;
    Invalidate();
}

void TWaveform::Clear() {
    for (TWaveformSeries* s : FSeries)
        s->Clear();
    FInitFlag = false;
    ResetCursorAndZoom();
}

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

void TWaveform::SetSummaryDrawing(bool value) {
    if (AssignChanged(FSummaryDrawing, value))
        Invalidate();
}

void TWaveform::SetDialogs(std::unique_ptr<TWaveformDialogs> dialogs) {
    if (dialogs)
        FDialogs = std::move(dialogs);
}

void TWaveform::Invalidate() {
    FDirty = true;
    update();
}
