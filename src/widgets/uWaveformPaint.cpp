// Drawing: the off-screen picture of the chart, the series' lines, the
// zero line and the copy to the screen.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace wfdraw;

namespace {

// Sets a line's pixels straight into the off-screen picture.
struct RasterSink {
    SegmentPainter segments;
    void Segment(QPoint a, QPoint b) { segments.Draw(a.x(), a.y(), b.x(), b.y()); }
};

// Draws the same segments as lines on any painter (an SVG or PDF page),
// joined into polylines where one segment starts where the last one ended.
class PolylineSink {
public:
    explicit PolylineSink(QPainter& p) : FPainter(p) {}
    PolylineSink(const PolylineSink&) = delete;
    PolylineSink& operator=(const PolylineSink&) = delete;
    ~PolylineSink() { Flush(); }
    void Segment(QPoint a, QPoint b) {
        if (FLine.isEmpty() || FLine.last() != a) {
            Flush();
            FLine << a;
        }
        FLine << b;
    }

private:
    void Flush() {
        if (FLine.size() >= 2)
            FPainter.drawPolyline(FLine);
        FLine.clear();
    }
    QPainter& FPainter;
    QPolygon FLine;
};

} // namespace

// Runs of points between breaks, in device pixels, handed on as segments.
// An isolated point between two breaks is drawn as a dot, so a lone reading
// between two pauses stays visible.
template <typename Sink> class RunDrawer {
public:
    RunDrawer(Sink& sink, QPoint origin) : FSink(sink), FOrigin(origin) {}
    RunDrawer(const RunDrawer&) = delete;
    RunDrawer& operator=(const RunDrawer&) = delete;
    ~RunDrawer() { EndRun(); }
    void Add(int x, int y, bool connect) {
        const QPoint pt(FOrigin.x() + x, FOrigin.y() - y);
        if (!connect)
            EndRun();
        if (FStarted && connect) {
            FSink.Segment(FPrev, pt);
            FLone = false;
        } else {
            FLone = FBreaks;
        }
        FStarted = true;
        FPrev = pt;
    }
    void BreakRuns() { FBreaks = true; }

private:
    void EndRun() {
        if (FStarted && FLone)
            FSink.Segment(FPrev, FPrev);
        FLone = false;
    }
    Sink& FSink;
    QPoint FOrigin;
    QPoint FPrev;
    bool FStarted = false;
    bool FLone = false;
    bool FBreaks = false;
};

template <typename Sink> void TWaveformSeries::DrawPolyline(Sink& sink, QPoint origin) const {
    const qsizetype n = PointCount();
    RunDrawer<Sink> run(sink, origin);
    if (FTimeAxis)
        run.BreakRuns();
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint pt = Point(i);
        run.Add(pt.x(), pt.y(), i > 0 && !BreakBefore(i));
    }
}

void TWaveformSeries::DrawLine(QImage& surface, QPoint origin) const {
    RasterSink sink{SegmentPainter(surface, FColor.rgb())};
    DrawPolyline(sink, origin);
}

qsizetype TWaveformSeries::FirstIndexInColumn(int column, qsizetype from, qsizetype hint) const {
    const qsizetype n = PointCount();
    if (FTimeAxis) {
        // Placed by time: the answer lies at or after `from`. A guess, then
        // steps doubling away from it, bracket it within a few reads;
        // bisecting the whole history instead would touch a far part of it
        // per column, which costs more than the drawing on long curves.
        from = std::clamp<qsizetype>(from, 0, n);
        if (from == n || PointX(from) >= column)
            return from;
        qsizetype guess = from + 1;
        if (hint > from) {
            // The caller's guess (the last column's count of points) follows
            // the local pace of the readings, which the whole curve's
            // average does not: the answer is then mostly a few steps away, in
            // memory the caller has asked for already.
            guess = hint;
        } else {
            const double t = FX0 + (column - 0.5) / FXStep;
            const double t0 = DisplayedX(from);
            const double t1 = DisplayedX(n - 1);
            if (t1 > t0)
                guess = from + static_cast<qsizetype>(std::clamp(
                                   (t - t0) / (t1 - t0) * static_cast<double>(n - 1 - from), 1.0,
                                   static_cast<double>(n - from)));
        }
        guess = std::min(guess, n);
        // Invariant of the bisection below: PointX(lo - 1) < column, and hi is
        // n or PointX(hi) >= column.
        qsizetype lo = from + 1;
        qsizetype hi = guess;
        if (guess < n && PointX(guess) < column) {
            qsizetype step = 1;
            lo = guess + 1;
            hi = guess + step;
            while (hi < n && PointX(hi) < column) {
                lo = hi + 1;
                step *= 2;
                hi = std::min(n, guess + step);
            }
        } else {
            for (qsizetype step = 1; hi - step > lo; step *= 2) {
                if (PointX(hi - step) < column) {
                    lo = hi - step + 1;
                    break;
                }
                hi -= step;
            }
        }
        return FirstPointAtOrRight(lo, std::min(hi, n), column);
    }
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

template <typename Sink>
void TWaveformSeries::DrawSummary(Sink& sink, QPoint origin, int plotWidth) const {
    const qsizetype n = PointCount();
    if (n == 0)
        return;
    if (FTimeAxis) {
        // Placed by time, columns may be empty (a pause) or crowded; a series
        // whose times go back or leave the plot is drawn point by point.
        if (!FXAscending || PointX(0) < 0 || PointX(n - 1) > plotWidth) {
            DrawPolyline(sink, origin);
            return;
        }
    } else if (!(FXStep < 1.0) || !(FXStep > 0)) {
        // With a pixel or more per sample every column holds one point at
        // most: the full polyline is already as short as the summary.
        DrawPolyline(sink, origin);
        return;
    }
    // Within a column the polyline covers exactly the span between its lowest
    // and highest point, and it enters at the first point and leaves at the
    // last: four points per column give the same pixels.
    RunDrawer<Sink> run(sink, origin);
    if (FTimeAxis)
        run.BreakRuns();
    const int firstColumn = PointX(0);
    const int lastColumn = PointX(n - 1);
    qsizetype first = 0;
    // On a time axis: where the next column most likely ends, as far on as
    // the last column with points did; -1 before any.
    qsizetype ahead = -1;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const qsizetype next =
            column == lastColumn ? n : FirstIndexInColumn(column + 1, first, ahead);
        if (next <= first) {
            ahead = -1; // a pause: the pace after it is not known yet
            continue;
        }
        const qsizetype last = next - 1;
        if (FTimeAxis && next < n) {
            // Ask for the next column's end now (its times, values and
            // summaries), so those reads overlap this column's work instead
            // of following it: on a long curve they miss every cache.
            ahead = std::min(n - 1, next + (next - first));
            const std::size_t at = static_cast<std::size_t>(FDispStart + ahead);
            __builtin_prefetch(FBackXValues.data() + at);
            FSummary.Prefetch(FBackYValues.data(), at);
        }
        run.Add(column, PixelY(DisplayedY(first)), first > 0 && !BreakBefore(first));
        if (last > first) {
            const auto [lo, hi] =
                FSummary.MinMax(FBackYValues.data(), FDispStart + first, FDispStart + last);
            run.Add(column, PixelY(lo), true);
            run.Add(column, PixelY(hi), true);
            run.Add(column, PixelY(DisplayedY(last)), true);
        }
        first = next;
    }
}

void TWaveformSeries::DrawLineSummary(QImage& surface, QPoint origin) const {
    RasterSink sink{SegmentPainter(surface, FColor.rgb())};
    DrawSummary(sink, origin, surface.width() - origin.x());
}

// --- painting --------------------------------------------------------------

void TWaveform::PaintChart() {
    const int W = std::max(width(), 1);
    const int H = std::max(height(), 1);

    CalcPoints();
    if (FPaintRect.size() != QSize(W, H))
        FPaintRect = QImage(W, H, QImage::Format_RGB32);
    {
        QPainter p(&FPaintRect);
        PaintContent(p, &FPaintRect);
    }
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

void TWaveform::PaintContent(QPainter& p, QImage* raster) {
    const int W = std::max(width(), 1);
    const int H = std::max(height(), 1);
    const int L = FMargins.left();
    const int T = FMargins.top();
    const int R = FMargins.right();
    const int B = FMargins.bottom();
    FXLabelTexts.clear();
    FYLabelTexts.clear();
    FEventTexts.clear();

    p.setFont(font());
    p.setPen(QPen(ActiveBorderColor, 0));
    p.setBrush(FColor);
    p.fillRect(0, 0, W, H, FColor);
    p.drawRect(0, 0, W - 1, H - 1);
    p.setBrush(Qt::NoBrush);

    if (PlotIsEmpty()) {
        DrawEmpty(p);
        return;
    }
    // A plot area without positive size shows the frame alone.
    if (W - L - R <= 0 || H - T - B <= 0)
        return;
    if (FAxisXLabels)
        DrawXLabels(p);
    // Plot point (0, 0): the bottom of a fitted range, else the value 0, on
    // the plot's left edge.
    const QPoint origin(L + P(FAxisXMin), T + P((FShownYMax - FMainSeries->FYBase) * FYStep));
    if (FAxisYLabels)
        DrawYLabels(p, origin);
    if (raster) {
        // The series are set straight into the surface's pixels.
        p.end();
        for (const TWaveformSeries* s : FSeries) {
            if (s->PointCount() == 0)
                continue;
            if (FSummaryDrawing)
                s->DrawLineSummary(*raster, origin);
            else
                s->DrawLine(*raster, origin);
        }
        p.begin(raster);
        p.setFont(font());
    } else {
        for (const TWaveformSeries* s : FSeries) {
            if (s->PointCount() == 0)
                continue;
            p.setPen(QPen(s->Color(), 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            PolylineSink sink(p);
            if (FSummaryDrawing)
                s->DrawSummary(sink, origin, W - L - R);
            else
                s->DrawPolyline(sink, origin);
        }
    }
    if (FShowBaseLine)
        DrawZeroLine(p, origin);
    DrawEvents(p);
}

void TWaveform::DrawEvents(QPainter& p) {
    const TWaveformSeries* M = FMainSeries;
    if (FEvents.empty() || M->FDispCount == 0)
        return;
    const int L = FMargins.left();
    const int T = FMargins.top();
    const QColor colour(200, 90, 0);
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    p.setFont(small);
    const QFontMetrics fm(small);
    auto at = std::lower_bound(FEvents.begin(), FEvents.end(), M->FDispStart,
                               [](const TEvent& e, qsizetype i) { return e.index < i; });
    const qsizetype end = M->FDispStart + M->FDispCount;
    int freeFrom = std::numeric_limits<int>::min();
    for (; at != FEvents.end() && at->index < end; ++at) {
        const int x = L + M->PointX(at->index - M->FDispStart);
        p.setPen(QPen(colour, 0, Qt::SolidLine));
        p.drawLine(x, T, x, T + 6);
        // A label that would run into the one before is left out (the
        // cursor's read-out still lists it).
        FEventTexts << at->text;
        if (x < freeFrom)
            continue;
        DrawTextAt(p, x + 2, T - fm.height() + 1, at->text, Anchor::TopLeft);
        freeFrom = x + 2 + fm.horizontalAdvance(at->text) + 6;
    }
    p.setFont(font());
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

void TWaveform::DrawZeroLine(QPainter& p, QPoint origin) {
    const int plotWidth = width() - FMargins.left() - FMargins.right();
    // On a fitted range the origin is the range's bottom: the value 0 lies
    // elsewhere, maybe off the plot.
    const int y = origin.y() + P(FMainSeries->FYBase * FYStep);
    if (FMainSeries->FYBase != 0 && (y < FMargins.top() || y > height() - FMargins.bottom()))
        return;
    p.setPen(QPen(FLabelColor, 0, Qt::DotLine));
    p.drawLine(origin.x() - 2, y, origin.x() + plotWidth, y);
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
