// Drawing: the off-screen picture of the chart, the series' lines, the
// zero line and the copy to the screen.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace wfdraw;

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

void TWaveform::DrawZeroLine(QPainter& p, QPoint origin) {
    const int plotWidth = width() - FMargins.left() - FMargins.right();
    p.setPen(QPen(FLabelColor, 0, Qt::DotLine));
    p.drawLine(origin.x() - 2, origin.y(), origin.x() + plotWidth, origin.y());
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
