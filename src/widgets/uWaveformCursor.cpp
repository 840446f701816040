// Cursor and zoom: the cursor line and its read-out, mouse and keys, the
// rubber-band zoom.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

using namespace wfdraw;

// Maps a widget x to the index of the nearest point. Outside the plot it pins to the first or last
// point; with no points the right side gives -1. Inside the plot it bisects on plot x. For
// example, with points at plot x 10 and 14, x 12 is a tie and gives the earlier point, while x 13
// gives the later one.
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
    auto px = [this](qsizetype i) { return PointX(i); };
    // lo is the first point whose x is at or past x. lo equal to n means every point lies left of
    // x, which can happen in the right margin's gap beyond the last point.
    const qsizetype lo = FirstPointAtOrRight(0, n, x);
    if (lo == n)
        return -1;
    // An exact hit, or the first point, which has no earlier neighbour to compare with.
    if (px(lo) == x || lo == 0)
        return static_cast<int>(lo);
    // Between two points: the nearer one, the earlier on a tie.
    return static_cast<int>(std::abs(px(lo) - x) >= std::abs(px(lo - 1) - x) ? lo - 1 : lo);
}

// Lower bound on [lo, hi): returns the first index there whose PointX is at least x, or hi when
// none is. The x values in the range must be ascending.
qsizetype TWaveformSeries::FirstPointAtOrRight(qsizetype lo, qsizetype hi, int x) const {
    // Points are in ascending x: bisection.
    while (lo < hi) {
        // mid stays below hi, so each pass shrinks the range.
        const qsizetype mid = lo + (hi - lo) / 2;
        if (PointX(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TWaveform::DrawIndicator(QPainter& p, int x) {
    p.setPen(QPen(FIndicatorColor, 0, Qt::SolidLine));
    // Spans only the plot area between the top and bottom margins. The zero-width pen is a
    // one-pixel cosmetic line.
    p.drawLine(x, FMargins.top(), x, height() - FMargins.bottom());
}

// Returns -1 when no cursor is set, or when the index is past the main series. IndicatorRect turns
// -1 into an empty rectangle.
int TWaveform::IndicatorX() const {
    if (FIndicatorIndex < 0 || FIndicatorIndex >= FMainSeries->PointCount())
        return -1;
    return FMainSeries->Point(FIndicatorIndex).x() + FMargins.left();
}

QRect TWaveform::IndicatorRect(int x) const {
    if (x < 0)
        return {};
    // A one-pixel strip over the full height, so update repaints just the cursor's column.
    return {x, 0, 1, height()};
}

QRect TWaveform::ReadOutRect() const {
    const int x0 = FMargins.left() + ReadOutOffset;
    // The band from the read-out's start to the right edge. The width is held at 0 when the widget
    // is narrower than the offset.
    return {x0, 0, std::max(0, width() - x0), fontMetrics().height() + 4};
}

void TWaveform::DrawIndicatorValue(bool AErase) {
    // Runs inside a paint as well: the callers outside one ask for the
    // read-out's band to be redrawn.
    FIndicatorText.clear();
    if (FIndicatorIndex < 0)
        return;
    bool handled = false;
    // A connected slot may set handled and supply its own read-out; the built-in text then stays
    // empty. FIndicatorIndex is tested again after the emit.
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
    // Indices count from the displayed window, so FDispStart offsets them into the full history.
    const double v = M->FBackXValues[M->FDispStart + FIndicatorIndex];
    QString date;
    QString time;
    if (FAxisXIsDatetime) {
        // The fallback applies to both date and time only when the date format is empty. Otherwise
        // the time format is used as it is.
        const bool fallback = FAxisXDateFormat.isEmpty();
        date = FormatDateTime(fallback ? QStringLiteral("yy/mm/dd") : FAxisXDateFormat, v);
        time = FormatDateTime(fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v);
    } else {
        // Off a datetime axis, time stays empty. An x of 5 then gives "Cursor(5 )" before the
        // values.
        date = FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v);
    }
    FIndicatorText = QStringLiteral("Cursor(%1 %2)  %3").arg(date, time, values);
    const QStringList events = EventsAt(FIndicatorIndex);
    if (!events.isEmpty())
        FIndicatorText += QStringLiteral("  [%1]").arg(events.join(QStringLiteral(", ")));
}

// --- input -----------------------------------------------------------------

void TWaveform::resizeEvent(QResizeEvent* event) {
    // A new size moves every point's pixel, so the cursor is dropped and FDirty forces a full
    // repaint.
    FIndicatorIndex = -1;
    FPreIndicatorX = -1;
    FIndicatorText.clear();
    FDirty = true;
    QWidget::resizeEvent(event);
}

void TWaveform::MoveIndicatorTo(int index) {
    // The old strip must be asked for before the index changes, because IndicatorX reads
    // FIndicatorIndex.
    update(IndicatorRect(IndicatorX()));
    FIndicatorIndex = index;
    FPreIndicatorX = IndicatorX();
    update(IndicatorRect(FPreIndicatorX));
    DrawIndicatorValue(false);
    update(ReadOutRect());
}

void TWaveform::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    // Escape leaves a zoom: back to the whole (growing) curve.
    if (event->key() == Qt::Key_Escape && FZoomed && !FZooming) {
        event->accept();
        ExitZoom();
        return;
    }
    if (!FIndicatorShow)
        return;
    EnsureScaled();
    // last is -1 when the main series has no points.
    const int last = static_cast<int>(FMainSeries->PointCount()) - 1;
    int index = FIndicatorIndex;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // Page keys step ten points. From index 5 with last 8, PageDown gives 15, clamped to 8.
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
    // From no cursor (-1), Left gives -2 and is clamped to 0. With no points, min makes the index
    // -1.
    index = std::max(index, 0);
    index = std::min(index, last);
    if (index == FIndicatorIndex)
        return;
    // Only possible when the series is empty: the cursor is cleared without a repaint.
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
    // A press starts a rubber-band drag only when zooming is allowed and no drag is running.
    if (FAllowZoom && !FZooming) {
        const QPoint pos = event->position().toPoint();
        FZooming = true;
        FZoomSelectStartPt = pos;
        FZoomCurrentPt = pos;
        // A snapshot of the current picture, drawn under the rubber band by paintEvent for the
        // whole drag.
        FZoomSelectRect = FPaintRect;
        // The band's start is pinned so it lies no further left or higher than the plot's top-left
        // corner.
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
        // -1 from GetIndexByX never counts as a change, so the cursor stays where it was.
        changed = index != FIndicatorIndex && index != -1;
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    }
    // During a drag the whole widget repaints with the band, so only the index needs setting.
    // Otherwise just the two cursor strips are asked for.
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
    // The end is pinned to the plot's right and bottom edges. Three outcomes follow. A drag
    // down-right zooms. A drag up-left by 20 pixels or more on both axes unzooms. Anything else
    // only refreshes the read-out. Start (100, 50) to end (80, 40) is 20 by 10, so it counts as a
    // click.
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
            // The old indices no longer refer to the sliced range, so the cursor is dropped.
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
    // The snapshot is released and the overlay goes back to the cursor.
    FZoomSelectRect = QImage();
    FZooming = false;
    FOverlay = Overlay::Indicator;
    if (unzoomed) {
        FZoomed = false;
        ExitZoom();
    } else if (zoomed) {
        Invalidate();
        emit ZoomChanged(true);
    } else {
        update();
    }
}

// Start is the first point at or right of the band's left edge. End is the last point at or left
// of its right edge. Both stay -1 when no point lies right of the start. Points at plot x 0, 4, 8,
// 12 with a band from 3 to 10 give 1..2.
bool TWaveform::FindZoomRange() {
    FZoomStartIdx = -1;
    FZoomEndIdx = -1;
    const TWaveformSeries* M = FMainSeries;
    const qsizetype n = M->PointCount();
    const int L = FMargins.left();
    auto px = [M, L](qsizetype i) { return M->PointX(i) + L; };
    auto firstAtOrRight = [M, L, n](qsizetype from, int x) {
        return M->FirstPointAtOrRight(from, n, x - L);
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
