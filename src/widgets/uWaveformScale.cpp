// Scaling and labels: the value and sample ranges, pixels per unit, the
// label steps, the axis labels and the number and date formats.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace wfdraw;

namespace {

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
