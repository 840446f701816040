#pragma once

// Drawing helpers shared by the chart's source files; not part of the
// chart's interface.

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace wfdraw {

// Pixel coordinate of a double: add one half and truncate toward zero. A NaN
// lands on 0 and wild values are pinned, so no value can overflow an int.
inline int P(double v) {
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
inline const QColor ActiveBorderColor(180, 180, 180);
inline const QColor ReadOutBrushColor(255, 255, 0);
inline constexpr int ReadOutOffset = 390;

enum class Anchor { TopLeft, TopCenter, TopRight };

inline void DrawTextAt(QPainter& p, int x, int y, const QString& text, Anchor anchor) {
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    if (anchor == Anchor::TopCenter)
        x -= w / 2;
    else if (anchor == Anchor::TopRight)
        x -= w;
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

} // namespace wfdraw
