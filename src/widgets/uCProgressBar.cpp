/*
 * Draws a horizontal scale for the integer range FMin..FMax: FPortions labelled portions of ten
 * small steps each, with ticks standing on a baseline set by FScale. A bar is filled in FColor
 * from the x of value 0 to the current position. Setters ignore unchanged values and schedule a
 * repaint. Margin changes and resizes recompute FRect, the drawing area. Tick density and label
 * spacing are worked out at paint time from the width, so a narrow control shows fewer ticks and
 * labels.
 */
#include "uCProgressBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixel coordinate of a double: add one half and truncate toward zero. Values
// far outside the int range are pinned so a wild value cannot overflow.
int P(double v) {
    // For example, P(2.5) is 3 and P(-2.5) is -2.
    const double r = std::trunc(v + 0.5);
    // The output is pinned to half the int range, leaving room for the margins and offsets later
    // added to the result.
    constexpr double lo = std::numeric_limits<int>::min() / 2;
    constexpr double hi = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(r, lo, hi));
}

// A label is the start value of its portion, truncated toward zero.
QString LabelText(int min, int max, int portions, int i) {
    // The difference is taken in 64 bits, so a range like INT_MIN..INT_MAX cannot overflow.
    // Example: min -10, max 10, 3 portions, i 1 gives -3.33, shown as "-3".
    const double v = static_cast<double>(static_cast<qint64>(max) - min) / portions * i + min;
    return QString::number(static_cast<qint64>(std::trunc(v)));
}

} // namespace

TCProgressBar::TCProgressBar(QWidget* parent) : QWidget(parent) {
    FColor = palette().color(QPalette::Highlight);
    resize(242, 26);
    UpdateRect();
}

void TCProgressBar::SetMin(int value) {
    SetRange(value, FMax);
}

void TCProgressBar::SetMax(int value) {
    SetRange(FMin, value);
}

void TCProgressBar::SetRange(int newMin, int newMax) {
    // Equal limits are accepted; paintEvent then draws no scale.
    if (newMax < newMin)
        throw EInvalidOperation(QStringLiteral("%1 property out of range")
                                    .arg(QLatin1String("TCProgressBar"))
                                    .toStdString());
    if (newMin == FMin && newMax == FMax)
        return;
    FMin = newMin;
    FMax = newMax;
    update();
}

void TCProgressBar::SetPosition(double value) {
    // A NaN is ignored. The equality test runs before clamping, so a repeated out-of-range value
    // is clamped again.
    if (std::isnan(value) || value == FPosition)
        return;
    FPosition = value;
    if (FPosition > FMax)
        FPosition = FMax;
    else if (FPosition < FMin)
        FPosition = FMin;
    update();
}

void TCProgressBar::SetPortions(int value) {
    if (value == FPortions)
        return;
    FPortions = value;
    update();
}

void TCProgressBar::SetColor(const QColor& value) {
    if (value == FColor)
        return;
    FColor = value;
    update();
}

void TCProgressBar::SetMargins(const QMargins& value) {
    if (value == FMargins)
        return;
    FMargins = value;
    UpdateRect();
    update();
}

QStringList TCProgressBar::Labels() const {
    QStringList labels;
    if (FMax == FMin || FPortions <= 0)
        return labels;
    for (int i = 0; i <= FPortions; ++i)
        labels << LabelText(FMin, FMax, FPortions, i);
    return labels;
}

void TCProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateRect();
}

void TCProgressBar::UpdateRect() {
    // Right and bottom are exclusive edges, as the geometry below counts them.
    FRect.setCoords(FMargins.left(), 0, width() - FMargins.right(), height());
}

void TCProgressBar::SetScale(double value) {
    // The negated test also rejects NaN.
    if (!(value > 0) || value == FScale)
        return;
    FScale = value;
    update();
}

// From the size itself: a hidden control gets its resize event only when shown.
double TCProgressBar::SmallStep() const {
    // For example, a width of 242 with no margins and 10 portions gives 2.42 pixels per small
    // step.
    return (width() - FMargins.right() - FMargins.left()) / (static_cast<double>(FPortions) * 10.0);
}

int TCProgressBar::TickBaseline() const {
    // Baseline is 18 design pixels, scaled.
    return P(18 * FScale);
}

int TCProgressBar::TickStep() const {
    // A step of 1 draws every small tick, 5 draws only portion starts and middles, and 10 draws
    // only portion starts.
    if (FPortions <= 0)
        return 10;
    const double gap = SmallStep();
    if (gap >= MinTickGap)
        return 1;
    return gap * 5 >= MinTickGap ? 5 : 10;
}

QRect TCProgressBar::LabelRect(int i) const {
    if (FMax == FMin || FPortions <= 0)
        return {};
    const QFontMetrics fm = fontMetrics();
    const QString text = LabelText(FMin, FMax, FPortions, i);
    const double x0 = i * SmallStep() * 10.0 + FMargins.left();
    // Centred on the portion's start, its bottom edge two design pixels above
    // the long ticks.
    const int bottom = TickBaseline() - P(7 * FScale);
    const int width = fm.horizontalAdvance(text);
    // Horizontally centred on the portion start.
    return {P(x0) - width / 2, bottom - fm.height(), width, fm.height()};
}

int TCProgressBar::LabelStep() const {
    if (FMax == FMin || FPortions <= 0)
        return 1;
    // Tries steps 1, 2, 4, and so on, and returns the first one at which every pair of
    // neighbouring shown labels is more than MinLabelGap apart.
    for (int step = 1; step <= FPortions; step *= 2) {
        bool apart = true;
        for (int i = 0; i + step <= FPortions && apart; i += step)
            apart = LabelRect(i).right() + MinLabelGap < LabelRect(i + step).left();
        if (apart)
            return step;
    }
    // Only the first label fits.
    return FPortions + 1;
}

void TCProgressBar::paintEvent(QPaintEvent* /*event*/) {
    // With an empty range or no portions there is no scale to divide: the
    // background alone is shown instead of dividing by zero.
    if (FMax == FMin || FPortions <= 0)
        return;

    const double rectWidth = FRect.right() - FRect.left();
    // Pixels per unit, computed in double so that FMax - FMin cannot overflow int.
    FStep = rectWidth / (static_cast<double>(FMax) - FMin);
    FSmallStep = SmallStep();
    FOrigin = -static_cast<double>(FMin) * FStep + FRect.left();
    FYPos = TickBaseline();
    const int longTick = P(5 * FScale);
    const int shortTick = P(3 * FScale);

    QPainter p(this);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm = p.fontMetrics();

    const int tickStep = TickStep();
    const int labelStep = LabelStep();
    for (int i = 0; i <= FPortions; ++i) {
        const double x0 = i * FSmallStep * 10.0 + FRect.left();
        // The last index draws only its label; each portion's tick at j 10 falls on the next
        // portion's start.
        if (i < FPortions) {
            for (int j = 0; j <= 10; j += tickStep) {
                const int x = P(x0 + j * FSmallStep);
                // Long ticks mark a portion's start, middle and end.
                const bool isLong = j == 0 || j == 5 || j == 10;
                p.drawLine(x, FYPos, x, FYPos - (isLong ? longTick : shortTick));
            }
        }
        if (i % labelStep == 0) {
            const QRect r = LabelRect(i);
            // drawText takes a baseline, so the text's descent sits inside the label rectangle.
            p.drawText(r.left(), r.bottom() + 1 - fm.descent(),
                       LabelText(FMin, FMax, FPortions, i));
        }
    }

    const int zeroX = P(FOrigin);
    // Worked example: FMin -50, FMax 50, width 200 gives FStep 2 and zeroX 100 from the left edge.
    // Position 25 then gives posX 150, so the bar spans 100..150.
    const int posX = P((FPosition - FMin) * FStep) + FRect.left();
    const int left = std::min(zeroX, posX);
    const int right = std::max(zeroX, posX);
    // The bar starts 3 design pixels below the tick baseline.
    const int top = FYPos + P(3 * FScale);
    const int bottom = FRect.bottom();
    if (right > left && bottom > top)
        p.fillRect(QRect(left, top, right - left, bottom - top), FColor);
}
