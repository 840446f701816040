#include "uWaveform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixel coordinate of a double: add one half and truncate toward zero. A NaN
// lands on 0 and wild values are pinned, so no value can overflow an int.
int P(double v) {
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min() / 4;
    constexpr double hi = std::numeric_limits<int>::max() / 4;
    return static_cast<int>(std::clamp(std::trunc(v + 0.5), lo, hi));
}

// Sets the pixels of a 1-pixel line from (x0, y0) to (x1, y1), both ends
// included: along the major axis one pixel per step, the minor coordinate
// rounded to the nearest. Every pixel depends on the two end points alone, so
// a polyline's pixels are the union of its segments' pixels, and only the
// rows or columns inside the surface are visited, however long the line.
class SegmentPainter {
public:
    SegmentPainter(QImage& surface, QRgb colour)
        : FBits(surface.bits()), FStride(surface.bytesPerLine()), FWidth(surface.width()),
          FHeight(surface.height()), FColour(colour) {}

    void Draw(qint64 x0, qint64 y0, qint64 x1, qint64 y1) {
        const qint64 dx = x1 - x0;
        const qint64 dy = y1 - y0;
        if (dx == 0) {
            // Vertical, the common case of a column's span.
            if (x0 < 0 || x0 >= FWidth)
                return;
            const qint64 from = std::max<qint64>(std::min(y0, y1), 0);
            const qint64 to = std::min<qint64>(std::max(y0, y1), FHeight - 1);
            for (qint64 y = from; y <= to; ++y)
                Plot(x0, y);
            return;
        }
        if (std::abs(dx) >= std::abs(dy)) {
            const qint64 from = std::max<qint64>(std::min(x0, x1), 0);
            const qint64 to = std::min<qint64>(std::max(x0, x1), FWidth - 1);
            const qint64 sdx = dx < 0 ? -dx : dx;
            const qint64 sdy = dx < 0 ? -dy : dy;
            for (qint64 x = from; x <= to; ++x) {
                const qint64 y = y0 + RoundDiv((x - x0) * sdy, sdx);
                if (y >= 0 && y < FHeight)
                    Plot(x, y);
            }
        } else {
            const qint64 from = std::max<qint64>(std::min(y0, y1), 0);
            const qint64 to = std::min<qint64>(std::max(y0, y1), FHeight - 1);
            const qint64 sdy = dy < 0 ? -dy : dy;
            const qint64 sdx = dy < 0 ? -dx : dx;
            for (qint64 y = from; y <= to; ++y) {
                const qint64 x = x0 + RoundDiv((y - y0) * sdx, sdy);
                if (x >= 0 && x < FWidth)
                    Plot(x, y);
            }
        }
    }

private:
    // Nearest integer to a / b (b > 0), halves rounded up.
    static qint64 RoundDiv(qint64 a, qint64 b) {
        const qint64 num = 2 * a + b;
        const qint64 den = 2 * b;
        return num >= 0 ? num / den : -((-num + den - 1) / den);
    }
    void Plot(qint64 x, qint64 y) { reinterpret_cast<QRgb*>(FBits + y * FStride)[x] = FColour; }

    uchar* FBits;
    qint64 FStride;
    qint64 FWidth;
    qint64 FHeight;
    QRgb FColour;
};

// The windowing system's border colour of an active window.
const QColor ActiveBorderColor(180, 180, 180);
const QColor ReadOutBrushColor(255, 255, 0);
constexpr int ReadOutOffset = 390;

const QString SaveFilters = QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg);;"
                                           "JPEG Image File (*.jpeg);;PNG Image File (*.png)");

enum class Anchor { TopLeft, TopCenter, TopRight };

void DrawTextAt(QPainter& p, int x, int y, const QString& text, Anchor anchor) {
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    if (anchor == Anchor::TopCenter)
        x -= w / 2;
    else if (anchor == Anchor::TopRight)
        x -= w;
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

// The first step of `steps`, else of 50, 100, 150 ..., that is at least
// `intervalMin` pixels long; 0 when none is (a plot without positive size).
double CalcLabelStep(std::initializer_list<double> steps, double intervalMin,
                     double pixelsPerUnit) {
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit) || !std::isfinite(intervalMin))
        return 0;
    for (double s : steps)
        if (s * pixelsPerUnit >= intervalMin)
            return s;
    double k = std::ceil(intervalMin / (50.0 * pixelsPerUnit));
    if (!std::isfinite(k))
        return 0;
    k = std::max(k, 1.0);
    // The division may be off by one either way; a couple of steps settle it.
    for (int i = 0; i < 3 && k > 1 && 50.0 * (k - 1) * pixelsPerUnit >= intervalMin; ++i)
        k -= 1;
    for (int i = 0; i < 3 && 50.0 * k * pixelsPerUnit < intervalMin; ++i)
        k += 1;
    return 50.0 * k;
}

// The locale's separator inside its short date or time pattern; patterns
// without one (the C locale's "d MMM yyyy") keep the given default.
QString SeparatorOf(const QString& pattern, const QString& fallback) {
    for (QChar c : pattern)
        if (!c.isLetterOrNumber() && !c.isSpace() && c != QLatin1Char('\''))
            return QString(c);
    return fallback;
}

} // namespace

// ---------------------------------------------------------------------------
// Dialogs

QString TQtWaveformDialogs::GetSaveFileName(QWidget* parent, const QString& filter,
                                            QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, selectedFilter);
}

void TQtWaveformDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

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

int TWaveformSeries::GetIndexByX(int X) const {
    const qsizetype n = PointCount();
    if (!FSeriesParent)
        return -1;
    const QMargins m = FSeriesParent->Margins();
    if (X < m.left())
        return 0;
    if (X > FSeriesParent->width() - m.right())
        return static_cast<int>(n - 1);
    const int x = X - m.left();
    auto px = [this](qsizetype i) { return P(static_cast<double>(i) * FXStep); };
    // Points are in ascending x: the first at or right of x, by bisection.
    qsizetype lo = 0;
    qsizetype hi = n;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (px(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == n)
        return -1;
    if (px(lo) == x || lo == 0)
        return static_cast<int>(lo);
    // Between two points: the nearer one, the earlier on a tie.
    return static_cast<int>(std::abs(px(lo) - x) >= std::abs(px(lo - 1) - x) ? lo - 1 : lo);
}

void TWaveformSeries::DrawLine(QImage& surface, QPoint origin) const {
    const qsizetype n = PointCount();
    if (n == 0)
        return;
    SegmentPainter segments(surface, FColor.rgb());
    QPoint prev = Point(0);
    for (qsizetype i = 1; i < n; ++i) {
        const QPoint pt = Point(i);
        segments.Draw(origin.x() + prev.x(), origin.y() - prev.y(), origin.x() + pt.x(),
                      origin.y() - pt.y());
        prev = pt;
    }
}

qsizetype TWaveformSeries::FirstIndexInColumn(int column) const {
    const qsizetype n = PointCount();
    auto px = [this](qsizetype i) { return P(static_cast<double>(i) * FXStep); };
    double guess = std::ceil((column - 0.5) / FXStep);
    qsizetype i = static_cast<qsizetype>(std::clamp(guess, 0.0, static_cast<double>(n)));
    // Rounding may put the guess one off; step to the exact boundary.
    while (i > 0 && px(i - 1) >= column)
        --i;
    while (i < n && px(i) < column)
        ++i;
    return i;
}

void TWaveformSeries::DrawLineSummary(QImage& surface, QPoint origin) const {
    const qsizetype n = PointCount();
    // With a pixel or more per sample every column holds one point at most:
    // the full polyline is already as short as the summary.
    if (n == 0 || !(FXStep < 1.0) || !(FXStep > 0)) {
        DrawLine(surface, origin);
        return;
    }
    // Consecutive samples are at most one column apart, so every column up to
    // the last point holds at least one sample. Within a column the polyline
    // covers exactly the span between its lowest and highest point, and it
    // enters at the first point and leaves at the last: four points per column
    // give the same pixels.
    const int lastColumn = Point(n - 1).x();
    SegmentPainter segments(surface, FColor.rgb());
    bool started = false;
    QPoint prev;
    auto add = [&](int x, int y) {
        const QPoint pt(origin.x() + x, origin.y() - y);
        if (started)
            segments.Draw(prev.x(), prev.y(), pt.x(), pt.y());
        started = true;
        prev = pt;
    };
    qsizetype first = 0;
    for (int column = 0; column <= lastColumn; ++column) {
        const qsizetype next = column == lastColumn ? n : FirstIndexInColumn(column + 1);
        if (next <= first)
            continue;
        const qsizetype last = next - 1;
        add(column, PixelY(DisplayedY(first)));
        if (last > first) {
            const auto [lo, hi] =
                FSummary.MinMax(FBackYValues.data(), FDispStart + first, FDispStart + last);
            add(column, PixelY(lo));
            add(column, PixelY(hi));
            add(column, PixelY(DisplayedY(last)));
        }
        first = next;
    }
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

// --- scaling ---------------------------------------------------------------

double TWaveform::CalcXLabelStep(double intervalMin, double step) {
    return CalcLabelStep({1, 2, 3, 5, 10, 20, 30, 40}, intervalMin, step);
}

double TWaveform::CalcYLabelStep(double intervalMin, double step) {
    return CalcLabelStep(
        {0.00001, 0.0001, 0.001, 0.01, 0.1, 0.2, 0.3, 0.5, 0.8, 1, 2, 3, 5, 10, 20, 30, 40},
        intervalMin, step);
}

void TWaveform::CalcScale() {
    const int W = width();
    const int H = height();
    const QMargins& m = FMargins;

    for (TWaveformSeries* s : FSeries)
        s->CalcMinMax(FAxisYAuto);
    double ymin = FAxisYMin;
    double ymax = FAxisYMax;
    if (FAxisYAuto) {
        ymin = 0;
        ymax = 0;
        for (const TWaveformSeries* s : FSeries) {
            if (s->FAxisYMax > ymax)
                ymax = s->FAxisYMax;
            if (s->FAxisYMin < ymin)
                ymin = s->FAxisYMin;
        }
    }
    if (ymax == ymin) {
        if (ymax == 0) {
            ymin = -1;
            ymax = 1;
        } else {
            const double mm = std::max(std::abs(ymax), std::abs(ymin));
            ymin = -mm;
            ymax = mm;
        }
    }
    FShownYMin = ymin;
    FShownYMax = ymax;

    FXStep = 0;
    FYStep = (H - (m.top() + m.bottom())) / (ymax - ymin);
    // An unbounded or undefined range leaves no scale to draw labels with.
    if (!std::isfinite(FYStep))
        FYStep = 0;

    FAxisXMin = 0;
    FAxisXMax = static_cast<double>(FMainSeries->FDispCount);
    if (FAxisXMax - FAxisXMin != 0)
        FXStep = (W - (m.left() + m.right())) / (FAxisXMax - FAxisXMin);

    for (TWaveformSeries* s : FSeries) {
        s->FXStep = FXStep;
        s->FYStep = FYStep;
    }
}

void TWaveform::CalcPoints() {
    CalcScale();
    for (TWaveformSeries* s : FSeries)
        s->FPointCount = s->FDispCount;
}

// Input between a change of the data and the paint it asks for works on the
// scale that paint will use, not on the last one.
void TWaveform::EnsureScaled() {
    if (FDirty || FPaintRect.size() != size())
        CalcPoints();
}

bool TWaveform::PlotIsEmpty() const {
    return FMainSeries->FDispCount == 0;
}

// --- painting --------------------------------------------------------------

void TWaveform::PaintChart() {
    const int W = std::max(width(), 1);
    const int H = std::max(height(), 1);
    const int L = FMargins.left();
    const int T = FMargins.top();
    const int R = FMargins.right();
    const int B = FMargins.bottom();

    CalcPoints();
    if (FPaintRect.size() != QSize(W, H))
        FPaintRect = QImage(W, H, QImage::Format_RGB32);
    FXLabelTexts.clear();
    FYLabelTexts.clear();

    QPainter p(&FPaintRect);
    p.setFont(font());
    p.setPen(QPen(ActiveBorderColor, 0));
    p.setBrush(FColor);
    p.fillRect(0, 0, W, H, FColor);
    p.drawRect(0, 0, W - 1, H - 1);
    p.setBrush(Qt::NoBrush);

    if (PlotIsEmpty()) {
        DrawEmpty(p);
    } else if (W - L - R > 0 && H - T - B > 0) {
        // A plot area without positive size shows the frame alone.
        if (FAxisXLabels)
            DrawXLabels(p);
        // Plot point (0, 0): the value 0 on the plot's left edge.
        const QPoint origin(L + P(FAxisXMin), T + P(FShownYMax * FYStep));
        if (FAxisYLabels)
            DrawYLabels(p, origin);
        // The series are set straight into the surface's pixels.
        p.end();
        for (const TWaveformSeries* s : FSeries) {
            if (s->PointCount() == 0)
                continue;
            if (FSummaryDrawing)
                s->DrawLineSummary(FPaintRect, origin);
            else
                s->DrawLine(FPaintRect, origin);
        }
        p.begin(&FPaintRect);
        p.setFont(font());
        if (FShowBaseLine)
            DrawZeroLine(p, origin);
    }
    p.end();
    FDirty = false;

    // New data may have shortened the series under the cursor.
    if (FIndicatorIndex >= FMainSeries->PointCount()) {
        FIndicatorIndex = -1;
        FPreIndicatorX = -1;
        FIndicatorText.clear();
    }
    if (FIndicatorIndex != -1 && FIndicatorShow)
        DrawIndicatorValue(false);
    emit OnPaint(this);
}

void TWaveform::DrawEmpty(QPainter& p) {
    const int W = width();
    const int H = height();
    const int L = FMargins.left();
    const int T = FMargins.top();
    const int R = FMargins.right();
    const int B = FMargins.bottom();
    p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
    p.drawLine(L - 2, H - B + 2, L - 2, T - 3);
    p.drawLine(L - 2, H - B + 2, W - R, H - B + 2);
    p.setPen(FFontColor);
    DrawTextAt(p, L - 12, H - B - 6, QStringLiteral("0"), Anchor::TopRight);
}

void TWaveform::DrawXLabels(QPainter& p) {
    const int W = width();
    const int H = height();
    const int L = FMargins.left();
    const int R = FMargins.right();
    const int B = FMargins.bottom();
    const int y0 = H - B + 2;

    p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
    p.drawLine(L - 2, y0, W - R, y0);

    const TWaveformSeries* M = FMainSeries;
    const qsizetype historySize = static_cast<qsizetype>(M->FBackXValues.size());

    // The minimum spacing suits a small UI font; with the desktop's font a label
    // can be wider than that, and labels running into each other are unreadable.
    double intervalMin = FAxisXLabelIntervalMin;
    if (M->FDispCount > 0 && M->FDispStart < historySize) {
        const double v = M->FBackXValues[M->FDispStart];
        const QFontMetrics fm(p.font());
        int widest = 0;
        if (FAxisXIsDatetime) {
            const bool fallback = FAxisXDateFormat.isEmpty();
            widest = std::max(fm.horizontalAdvance(FormatDateTime(
                                  fallback ? QStringLiteral("yyyy/dd/mm") : FAxisXDateFormat, v)),
                              fm.horizontalAdvance(FormatDateTime(
                                  fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v)));
        } else {
            widest = fm.horizontalAdvance(
                FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v));
        }
        intervalMin = std::max(intervalMin, widest + 8.0);
    }

    const double n = CalcXLabelStep(intervalMin, FXStep);
    if (n <= 0)
        return;
    FAxisXLabelsInterval = n * FXStep;
    FAxisXLabelsNum = P((W - L - R) / FAxisXLabelsInterval);
    // Labels closer than a pixel would only overdraw one another.
    const int count = std::min(FAxisXLabelsNum, W - L - R + 1);
    for (int i = 0; i < count; ++i) {
        const int x = P(i * FAxisXLabelsInterval + L);
        p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
        p.drawLine(x, y0, x, y0 + 5);
        const double offset = n * i;
        if (offset >= static_cast<double>(M->FDispCount))
            continue;
        const qsizetype k = M->FDispStart + static_cast<qsizetype>(offset);
        if (k >= historySize)
            continue;
        const double v = M->FBackXValues[k];
        p.setPen(FFontColor);
        if (FAxisXIsDatetime) {
            const bool fallback = FAxisXDateFormat.isEmpty();
            const QString date =
                FormatDateTime(fallback ? QStringLiteral("yyyy/dd/mm") : FAxisXDateFormat, v);
            const QString time =
                FormatDateTime(fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v);
            DrawTextAt(p, x, y0 + 7, date, Anchor::TopCenter);
            DrawTextAt(p, x, y0 + 19, time, Anchor::TopCenter);
            FXLabelTexts << date << time;
        } else {
            const QString text =
                FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v);
            DrawTextAt(p, x, y0 + 7, text, Anchor::TopCenter);
            FXLabelTexts << text;
        }
    }
}

void TWaveform::DrawYLabels(QPainter& p, QPoint origin) {
    // Plot coordinates: y upwards from the value 0.
    auto dev = [origin](int x, int y) { return QPoint(origin.x() + x, origin.y() - y); };
    const double t = CalcYLabelStep(FAxisYLabelIntervalMin, FYStep);
    if (t <= 0)
        return;
    const double I = FYStep * t;
    FAxisYLabelsInterval = I;
    const double ymax = FShownYMax;
    const double ymin = FShownYMin;
    auto count = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 1.0e6)); };
    if (ymax > 0 && ymin < 0) {
        FAxisYLabelsNumUp = count(ymax * FYStep / I);
        FAxisYLabelsNumDown = count(std::abs(ymin) * FYStep / I);
    } else if (ymax > 0 && ymin >= 0) {
        FAxisYLabelsNumUp = count((ymax - ymin) * FYStep / I);
        FAxisYLabelsNumDown = 0;
    } else if (ymax <= 0 && ymin < 0) {
        FAxisYLabelsNumUp = 0;
        FAxisYLabelsNumDown = count(std::abs(ymin - ymax) * FYStep / I);
    }
    // Labels closer than a pixel would only overdraw one another.
    const int plotHeight = height() - FMargins.top() - FMargins.bottom();
    const int up = std::min(FAxisYLabelsNumUp, plotHeight + 1);
    const int down = std::min(FAxisYLabelsNumDown, plotHeight + 1);

    const QPen pen(FLabelColor, 0, Qt::SolidLine);
    p.setPen(pen);
    p.drawLine(dev(-2, P(FYStep * ymax)), dev(-2, P(FYStep * ymin) - 3));
    auto label = [&](int y, double value) {
        p.setPen(pen);
        p.drawLine(dev(-2, y), dev(-7, y));
        const QString text = FormatValue(FAxisYFormat, value);
        p.setPen(FFontColor);
        DrawTextAt(p, dev(-12, y + 6).x(), dev(-12, y + 6).y(), text, Anchor::TopRight);
        FYLabelTexts << text;
    };
    for (int k = 1; k <= up; ++k)
        label(P(k * I), k * I / FYStep);
    for (int k = 1; k <= down; ++k)
        label(-P(k * I), -I * k / FYStep);
    p.setPen(FFontColor);
    DrawTextAt(p, dev(-12, 6).x(), dev(-12, 6).y(), QStringLiteral("0"), Anchor::TopRight);
    FYLabelTexts << QStringLiteral("0");
}

void TWaveform::DrawZeroLine(QPainter& p, QPoint origin) {
    const int plotWidth = width() - FMargins.left() - FMargins.right();
    p.setPen(QPen(FLabelColor, 0, Qt::DotLine));
    p.drawLine(origin.x() - 2, origin.y(), origin.x() + plotWidth, origin.y());
}

void TWaveform::DrawIndicator(QPainter& p, int x) {
    p.setPen(QPen(FIndicatorColor, 0, Qt::SolidLine));
    p.drawLine(x, FMargins.top(), x, height() - FMargins.bottom());
}

int TWaveform::IndicatorX() const {
    if (FIndicatorIndex < 0 || FIndicatorIndex >= FMainSeries->PointCount())
        return -1;
    return FMainSeries->Point(FIndicatorIndex).x() + FMargins.left();
}

QRect TWaveform::IndicatorRect(int x) const {
    if (x < 0)
        return {};
    return {x, 0, 1, height()};
}

QRect TWaveform::ReadOutRect() const {
    const int x0 = FMargins.left() + ReadOutOffset;
    return {x0, 0, std::max(0, width() - x0), fontMetrics().height() + 4};
}

void TWaveform::DrawIndicatorValue(bool AErase) {
    // Runs inside a paint as well: the callers outside one ask for the
    // read-out's band to be redrawn.
    FIndicatorText.clear();
    if (FIndicatorIndex < 0)
        return;
    bool handled = false;
    emit OnIndicatorValue(static_cast<quint32>(FIndicatorIndex), handled);
    if (handled || AErase || FIndicatorIndex < 0)
        return;

    QString values;
    for (const TWaveformSeries* s : FSeries) {
        if (s->FDispCount == 0)
            continue;
        // A series shorter than the main one has no value here.
        if (FIndicatorIndex >= s->FDispCount)
            continue;
        const QString format =
            s->AxisYFormat().isEmpty() ? QStringLiteral("%.2f") : s->AxisYFormat();
        values += QLatin1Char(',') + FormatValue(format, s->DisplayedY(FIndicatorIndex)) +
                  QLatin1Char(' ');
    }
    values.remove(0, 1);

    const TWaveformSeries* M = FMainSeries;
    if (FIndicatorIndex >= M->FDispCount)
        return;
    const double v = M->FBackXValues[M->FDispStart + FIndicatorIndex];
    QString date;
    QString time;
    if (FAxisXIsDatetime) {
        const bool fallback = FAxisXDateFormat.isEmpty();
        date = FormatDateTime(fallback ? QStringLiteral("yy/mm/dd") : FAxisXDateFormat, v);
        time = FormatDateTime(fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v);
    } else {
        date = FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v);
    }
    FIndicatorText = QStringLiteral("Cursor(%1 %2)  %3").arg(date, time, values);
}

void TWaveform::DrawReadOut(QPainter& p) {
    if (FIndicatorText.isEmpty())
        return;
    const QFontMetrics fm(font());
    const int x0 = FMargins.left() + ReadOutOffset;
    const int w = fm.horizontalAdvance(FIndicatorText);
    p.fillRect(QRect(QPoint(x0, 2), QPoint(x0 + w + 100 - 1, fm.height() + 3 - 1)),
               ReadOutBrushColor);
    p.setFont(font());
    p.setPen(FFontColor);
    DrawTextAt(p, x0, 3, FIndicatorText, Anchor::TopLeft);
}

void TWaveform::paintEvent(QPaintEvent* event) {
    if (FDirty || FPaintRect.size() != size())
        PaintChart();
    QPainter p(this);
    const QRect r = event->rect();
    if (FOverlay == Overlay::RubberBand && !FZoomSelectRect.isNull()) {
        p.drawImage(r, FZoomSelectRect, r);
        QPen pen(ActiveBorderColor, 0, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(FZoomSelectStartPt, FZoomCurrentPt).normalized());
    } else {
        // Only the strip the cursor left and the one it reached are asked
        // for on a cursor move: the series are never redrawn for it.
        p.drawImage(r, FPaintRect, r);
        if (FIndicatorIndex != -1 && FIndicatorShow) {
            const int x = IndicatorX();
            if (x >= 0)
                DrawIndicator(p, x);
        }
    }
    DrawReadOut(p);
}

QImage TWaveform::Picture() {
    if (FDirty || FPaintRect.size() != size())
        PaintChart();
    QImage img = FPaintRect.copy();
    if (FIndicatorIndex != -1 && FIndicatorShow) {
        const int x = IndicatorX();
        if (x >= 0) {
            QPainter p(&img);
            DrawIndicator(p, x);
        }
    }
    return img;
}

// --- input -----------------------------------------------------------------

void TWaveform::resizeEvent(QResizeEvent* event) {
    FIndicatorIndex = -1;
    FPreIndicatorX = -1;
    FIndicatorText.clear();
    FDirty = true;
    QWidget::resizeEvent(event);
}

void TWaveform::MoveIndicatorTo(int index) {
    update(IndicatorRect(IndicatorX()));
    FIndicatorIndex = index;
    FPreIndicatorX = IndicatorX();
    update(IndicatorRect(FPreIndicatorX));
    DrawIndicatorValue(false);
    update(ReadOutRect());
}

void TWaveform::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    if (!FIndicatorShow)
        return;
    EnsureScaled();
    const int last = static_cast<int>(FMainSeries->PointCount()) - 1;
    int index = FIndicatorIndex;
    switch (event->key()) {
    case Qt::Key_PageUp:
        index -= 10;
        break;
    case Qt::Key_PageDown:
        index += 10;
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    case Qt::Key_End:
        index = last;
        break;
    case Qt::Key_Left:
        index -= 1;
        break;
    case Qt::Key_Right:
        index += 1;
        break;
    default:
        return;
    }
    event->accept();
    index = std::max(index, 0);
    index = std::min(index, last);
    if (index == FIndicatorIndex)
        return;
    if (index == -1) {
        FIndicatorIndex = -1;
        return;
    }
    MoveIndicatorTo(index);
}

void TWaveform::mousePressEvent(QMouseEvent* event) {
    // A chart without values keeps the mouse to itself.
    if (PlotIsEmpty()) {
        event->accept();
        return;
    }
    if (FAllowZoom && !FZooming) {
        const QPoint pos = event->position().toPoint();
        FZooming = true;
        FZoomSelectStartPt = pos;
        FZoomCurrentPt = pos;
        FZoomSelectRect = FPaintRect;
        FZoomStartPt =
            QPoint(std::max(pos.x(), FMargins.left()), std::max(pos.y(), FMargins.top()));
    }
    QWidget::mousePressEvent(event);
    // The drag is the chart's: its moves and release must come here, not
    // to a host that took the press over.
    if (FZooming)
        event->accept();
}

void TWaveform::mouseMoveEvent(QMouseEvent* event) {
    if (PlotIsEmpty()) {
        event->accept();
        return;
    }
    EnsureScaled();
    const QPoint pos = event->position().toPoint();
    bool changed = false;
    int index = FIndicatorIndex;
    if (FIndicatorShow) {
        index = FMainSeries->GetIndexByX(pos.x());
        changed = index != FIndicatorIndex && index != -1;
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    }
    if (FAllowZoom && FZooming) {
        FOverlay = Overlay::RubberBand;
        FZoomCurrentPt = pos;
        if (changed)
            FIndicatorIndex = index;
        update();
    } else if (changed) {
        update(IndicatorRect(IndicatorX()));
        FIndicatorIndex = index;
        FPreIndicatorX = IndicatorX();
        update(IndicatorRect(FPreIndicatorX));
    }
    if (changed) {
        DrawIndicatorValue(false);
        update(ReadOutRect());
    }
    QWidget::mouseMoveEvent(event);
}

void TWaveform::mouseReleaseEvent(QMouseEvent* event) {
    if (PlotIsEmpty()) {
        event->accept();
        return;
    }
    if (FAllowZoom && FZooming) {
        EnsureScaled();
        EndDrag(event->position().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

void TWaveform::EndDrag(QPoint pos) {
    const int x = std::min(pos.x(), width() - FMargins.right());
    const int y = std::min(pos.y(), height() - FMargins.bottom());
    FZoomEndPt = QPoint(x, y);
    bool zoomed = false;
    bool unzoomed = false;
    if (FZoomEndPt.x() > FZoomStartPt.x() && FZoomEndPt.y() > FZoomStartPt.y()) {
        // To the lower right: zoom into the samples inside the band.
        if (FindZoomRange() && FZoomEndIdx - FZoomStartIdx >= 1) {
            for (TWaveformSeries* s : FSeries)
                s->SliceDisplayed(FZoomStartIdx, FZoomEndIdx);
            FZoomed = true;
            FIndicatorIndex = -1;
            FPreIndicatorX = -1;
            FIndicatorText.clear();
            zoomed = true;
        }
    } else if (FZoomStartPt.x() - FZoomEndPt.x() >= 20 && FZoomStartPt.y() - FZoomEndPt.y() >= 20) {
        // Far enough to the upper left: back to the whole history.
        unzoomed = true;
    } else if (FIndicatorIndex != -1 && FIndicatorShow) {
        DrawIndicatorValue(false);
    }
    FZoomSelectRect = QImage();
    FZooming = false;
    FOverlay = Overlay::Indicator;
    if (unzoomed) {
        FZoomed = false;
        ExitZoom();
    } else if (zoomed) {
        Invalidate();
    } else {
        update();
    }
}

bool TWaveform::FindZoomRange() {
    FZoomStartIdx = -1;
    FZoomEndIdx = -1;
    const TWaveformSeries* M = FMainSeries;
    const qsizetype n = M->PointCount();
    const int L = FMargins.left();
    auto px = [M, L](qsizetype i) { return P(static_cast<double>(i) * M->FXStep) + L; };
    auto firstAtOrRight = [&](qsizetype from, int x) {
        qsizetype lo = from;
        qsizetype hi = n;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (px(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const qsizetype start = firstAtOrRight(0, FZoomStartPt.x());
    if (start >= n)
        return false;
    // The end is looked for from the point after the start on; past the last
    // point it is the last point.
    const qsizetype j = firstAtOrRight(start + 1, FZoomEndPt.x());
    qsizetype end = n - 1;
    if (j < n)
        end = px(j) == FZoomEndPt.x() ? j : j - 1;
    FZoomStartIdx = static_cast<int>(start);
    FZoomEndIdx = static_cast<int>(end);
    return true;
}

void TWaveform::contextMenuEvent(QContextMenuEvent* event) {
    // The right button's press started a drag of no size: end it first.
    if (FZooming) {
        EnsureScaled();
        EndDrag(FZoomSelectStartPt);
    }
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
    event->accept();
}

void TWaveform::CreatePopupMenu() {
    FPopupMenu = new QMenu(this);
    QAction* miSave = FPopupMenu->addAction(QStringLiteral("&Save"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miSave->setData(0);
    connect(miSave, &QAction::triggered, this, &TWaveform::SavePictureClick);
}

// --- picture export --------------------------------------------------------

bool TWaveform::SavePicture(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const char* format = nullptr;
    if (ext == QLatin1String("bmp"))
        format = "BMP";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "JPEG";
    else if (ext == QLatin1String("png"))
        format = "PNG";
    if (!format)
        return false;
    return Picture().save(fileName, format);
}

void TWaveform::SavePictureClick() {
    QString selectedFilter = SaveFilters.section(QStringLiteral(";;"), 0, 0);
    QString fileName = FDialogs->GetSaveFileName(this, SaveFilters, &selectedFilter);
    if (fileName.isEmpty())
        return;
    static const QStringList known{"bmp", "jpg", "jpeg", "png"};
    if (!known.contains(QFileInfo(fileName).suffix().toLower())) {
        // The chosen filter's extension, "(*.jpg)" giving ".jpg"; bitmap by default.
        QString ext = QStringLiteral(".bmp");
        const int open = selectedFilter.indexOf(QLatin1String("(*."));
        const int close = selectedFilter.indexOf(QLatin1Char(')'), open);
        if (open >= 0 && close > open + 3)
            ext = selectedFilter.mid(open + 2, close - open - 2);
        fileName += ext;
    }
    if (!SavePicture(fileName))
        FDialogs->Information(this, QStringLiteral("Failed to save file."));
}

// --- formats ---------------------------------------------------------------

QString TWaveform::FormatValue(const QString& format, double value) {
    QString out;
    bool used = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[flags][width][.precision]conversion
        qsizetype j = i + 1;
        QString flags;
        while (j < n && QStringLiteral("-+ #0").contains(format[j]))
            flags += format[j++];
        int width = 0;
        while (j < n && format[j].isDigit())
            width = std::min(width * 10 + format[j++].digitValue(), 64);
        int precision = -1;
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < n && format[j].isDigit())
                precision = std::min(precision * 10 + format[j++].digitValue(), 30);
        }
        if (j >= n)
            break;
        char conv = format[j].toLatin1();
        i = j;
        if (used)
            continue; // one value only: further conversions have nothing to show
        used = true;
        // Only floating conversions can take a double; others show it in %g.
        if (!QByteArrayLiteral("fFeEgG").contains(conv))
            conv = 'g';
        QByteArray conversion = "%" + flags.toLatin1();
        if (width > 0)
            conversion += QByteArray::number(width);
        if (precision >= 0)
            conversion += "." + QByteArray::number(precision);
        conversion += conv;
        QString number = QString::asprintf(conversion.constData(), value);
        number.replace(QLatin1Char('.'), QLocale().decimalPoint());
        out += number;
    }
    return out;
}

QString TWaveform::FormatDateTime(const QString& pattern, double value) {
    if (!std::isfinite(value) || std::abs(value) > 3.0e6)
        return QString();
    double days = std::trunc(value);
    qint64 ms = std::llround(std::abs(value - days) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const int hour = static_cast<int>(ms / 3600000);
    const int minute = static_cast<int>(ms / 60000 % 60);
    const int second = static_cast<int>(ms / 1000 % 60);
    const QLocale locale;
    const QString dateSep = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), "/");
    const QString timeSep = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), ":");

    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        if (c == QLatin1Char('y')) {
            // yyyy the full year, yy (or y) two digits; longer runs repeat.
            for (qsizetype k = 0; k < run;) {
                if (run - k >= 4) {
                    out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
                    k += 4;
                } else {
                    out += two(date.year() % 100);
                    k += std::min<qsizetype>(2, run - k);
                }
            }
            afterHour = false;
        } else if (c == QLatin1Char('m') || c == QLatin1Char('d') || c == QLatin1Char('h') ||
                   c == QLatin1Char('s')) {
            int v = 0;
            if (c == QLatin1Char('m'))
                v = afterHour ? minute : date.month();
            else if (c == QLatin1Char('d'))
                v = date.day();
            else if (c == QLatin1Char('h'))
                v = hour;
            else
                v = second;
            // Pairs are zero-padded, a single letter is not.
            for (qsizetype k = 0; k < run; k += 2)
                out += run - k >= 2 ? two(v) : QString::number(v);
            afterHour = c == QLatin1Char('h');
        } else {
            for (qsizetype k = 0; k < run; ++k) {
                if (c == QLatin1Char('/'))
                    out += dateSep;
                else if (c == QLatin1Char(':'))
                    out += timeSep;
                else
                    out += pattern[i + k];
            }
        }
        i += run;
    }
    return out;
}
