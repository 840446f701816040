// Scaling and labels: the value and sample ranges, pixels per unit, the
// label steps, the axis labels and the number and date formats.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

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

    const bool fit = FAxisYAuto && FFitToData;
    for (TWaveformSeries* s : FSeries)
        s->CalcMinMax(FAxisYAuto, fit);
    double ymin = FAxisYMin;
    double ymax = FAxisYMax;
    double base = 0;
    if (fit) {
        // The displayed values alone, with a twentieth of their span above and
        // below; a flat curve gets a percent of its value (or 1) either side.
        bool any = false;
        for (const TWaveformSeries* s : FSeries) {
            if (s->FDispCount == 0)
                continue;
            ymin = any ? std::min(ymin, s->FAxisYMin) : s->FAxisYMin;
            ymax = any ? std::max(ymax, s->FAxisYMax) : s->FAxisYMax;
            any = true;
        }
        if (!any) {
            ymin = -1;
            ymax = 1;
        }
        const double span = ymax - ymin;
        const double margin = span > 0 ? span * 0.05 : (ymax != 0 ? std::abs(ymax) * 0.01 : 1.0);
        ymin -= margin;
        ymax += margin;
        base = ymin;
    } else if (FAxisYAuto) {
        ymin = 0;
        ymax = 0;
        for (const TWaveformSeries* s : FSeries) {
            if (s->FAxisYMax > ymax)
                ymax = s->FAxisYMax;
            if (s->FAxisYMin < ymin)
                ymin = s->FAxisYMin;
        }
    }
    if (ymax == ymin && !fit) {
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
        s->FYBase = base;
        s->FTimeAxis = false;
    }
    CalcTimeScale(W - (m.left() + m.right()));
}

void TWaveform::CalcTimeScale(int plotWidth) {
    FTimeAxisShown = false;
    const TWaveformSeries* M = FMainSeries;
    if (!FTimeAxis || !M->FXAscending || M->FDispCount < 2 || plotWidth <= 0)
        return;
    const double x0 = M->DisplayedX(0);
    const double span = M->DisplayedX(M->FDispCount - 1) - x0;
    if (!(span > 0) || !std::isfinite(span))
        return;
    // The usual interval: the median of up to 255 steps spread evenly over
    // the displayed run, so a paint costs the same at any length.
    const qsizetype steps = M->FDispCount - 1;
    const qsizetype probes = std::min<qsizetype>(steps, 255);
    std::vector<double> sample;
    sample.reserve(static_cast<std::size_t>(probes));
    for (qsizetype k = 0; k < probes; ++k) {
        const qsizetype i = 1 + k * steps / probes;
        sample.push_back(M->DisplayedX(i) - M->DisplayedX(i - 1));
    }
    auto mid = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), mid, sample.end());
    const double usual = *mid;

    FTimeAxisShown = true;
    FXStep = plotWidth / span;
    for (TWaveformSeries* s : FSeries) {
        s->FTimeAxis = true;
        s->FX0 = x0;
        s->FXStep = FXStep;
        s->FGapLimit = usual > 0 ? 5 * usual : 0;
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

// The texts of an X label: date over time for date-times, else one text.
QStringList TWaveform::XLabelTextsOf(double v) const {
    if (FAxisXIsDatetime) {
        const bool fallback = FAxisXDateFormat.isEmpty();
        return {FormatDateTime(fallback ? QStringLiteral("yyyy/dd/mm") : FAxisXDateFormat, v),
                FormatDateTime(fallback ? QStringLiteral("hh:mm:ss") : FAxisXTimeFormat, v)};
    }
    return {FormatValue(FAxisXFormat.isEmpty() ? QStringLiteral("%.0f") : FAxisXFormat, v)};
}

void TWaveform::DrawXLabel(QPainter& p, int x, int y0, double v) {
    p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
    p.drawLine(x, y0, x, y0 + 5);
    p.setPen(FFontColor);
    const QStringList texts = XLabelTextsOf(v);
    for (int line = 0; line < texts.size(); ++line)
        DrawTextAt(p, x, y0 + 7 + 12 * line, texts[line], Anchor::TopCenter);
    FXLabelTexts << texts;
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
        const QFontMetrics fm(p.font());
        int widest = 0;
        for (const QString& text : XLabelTextsOf(M->FBackXValues[M->FDispStart]))
            widest = std::max(widest, fm.horizontalAdvance(text));
        intervalMin = std::max(intervalMin, widest + 8.0);
    }
    if (FTimeAxisShown) {
        DrawTimeLabels(p, intervalMin, y0);
        return;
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
        const double offset = n * i;
        const qsizetype k = M->FDispStart + static_cast<qsizetype>(offset);
        if (offset >= static_cast<double>(M->FDispCount) || k >= historySize) {
            p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
            p.drawLine(x, y0, x, y0 + 5);
            continue;
        }
        DrawXLabel(p, x, y0, M->FBackXValues[k]);
    }
}

double TWaveform::CalcTimeLabelStep(bool dateTime, double intervalMin, double pixelsPerUnit) {
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return 0;
    const double unitsMin = intervalMin / pixelsPerUnit;
    if (!(unitsMin > 0) || !std::isfinite(unitsMin))
        return 0;
    if (dateTime) {
        // Steps a clock reader expects, in seconds, then whole weeks.
        static constexpr double seconds[] = {1,     2,     5,     10,    15,     30,    60,
                                             120,   300,   600,   900,   1800,   3600,  7200,
                                             10800, 21600, 43200, 86400, 172800, 604800};
        for (double s : seconds)
            if (s / 86400.0 >= unitsMin)
                return s / 86400.0;
        return std::ceil(unitsMin / 7.0) * 7.0;
    }
    // 1, 2, 5 times a power of ten.
    const double decade = std::pow(10.0, std::floor(std::log10(unitsMin)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * decade >= unitsMin)
            return f * decade;
    return 10 * decade;
}

void TWaveform::DrawTimeLabels(QPainter& p, double intervalMin, int y0) {
    // Ticks at round times (multiples of the step) across the displayed span.
    const TWaveformSeries* M = FMainSeries;
    const int L = FMargins.left();
    const int plotWidth = width() - L - FMargins.right();
    const double step = CalcTimeLabelStep(FAxisXIsDatetime, intervalMin, FXStep);
    if (!(step > 0))
        return;
    const double x0 = M->DisplayedX(0);
    const double x1 = M->DisplayedX(M->FDispCount - 1);
    FAxisXLabelsInterval = step * FXStep;
    // A whole number of steps from the first round time keeps the labels free
    // of accumulated rounding; a time-of-day a hair below a step is rounded up.
    const double first = std::ceil(x0 / step - 1e-9);
    const double last = std::floor(x1 / step + 1e-9);
    const int count = static_cast<int>(std::clamp(last - first + 1, 0.0, plotWidth + 1.0));
    FAxisXLabelsNum = count;
    for (int i = 0; i < count; ++i) {
        const double v = (first + i) * step;
        DrawXLabel(p, L + P((v - x0) * FXStep), y0, v);
    }
}

namespace {

// Decimals that show `step` and its multiples exactly (0.2: 1, 0.01: 2, 5: 0).
int DecimalsOf(double step) {
    for (int d = 0; d < 10; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 10;
}

} // namespace

QString TWaveform::YLabelFormat(const QString& format, double step) {
    // A fixed-point format with fewer decimals than the step shows several
    // labels alike ("0 0 1 1" for steps of 0.2): the step's decimals win.
    static const QRegularExpression fixed(
        QStringLiteral("^([^%]*)%([-+ #0]*)(\\d*)(?:\\.(\\d*))?([fF])([^%]*)$"));
    const QRegularExpressionMatch m = fixed.match(format);
    if (!m.hasMatch())
        return format;
    const int has = m.captured(4).isNull() ? 6 : m.captured(4).toInt();
    const int needs = DecimalsOf(step);
    if (needs <= has)
        return format;
    return QStringLiteral("%1%%2%3.%4%5%6")
        .arg(m.captured(1), m.captured(2), m.captured(3), QString::number(needs), m.captured(5),
             m.captured(6));
}

void TWaveform::DrawYLabels(QPainter& p, QPoint origin) {
    if (FAxisYAuto && FFitToData) {
        DrawFittedYLabels(p, origin);
        return;
    }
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
    const QString format = YLabelFormat(FAxisYFormat, t);
    for (int k = 1; k <= up; ++k)
        DrawYLabel(p, dev(0, P(k * I)), FormatValue(format, k * I / FYStep));
    for (int k = 1; k <= down; ++k)
        DrawYLabel(p, dev(0, -P(k * I)), FormatValue(format, -I * k / FYStep));
    p.setPen(FFontColor);
    DrawTextAt(p, dev(-12, 6).x(), dev(-12, 6).y(), QStringLiteral("0"), Anchor::TopRight);
    FYLabelTexts << QStringLiteral("0");
}

// A tick left of the plot's edge at device `at` and its text centred on it.
void TWaveform::DrawYLabel(QPainter& p, QPoint at, const QString& text) {
    p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
    p.drawLine(at.x() - 2, at.y(), at.x() - 7, at.y());
    p.setPen(FFontColor);
    DrawTextAt(p, at.x() - 12, at.y() - 6, text, Anchor::TopRight);
    FYLabelTexts << text;
}

void TWaveform::DrawFittedYLabels(QPainter& p, QPoint origin) {
    // `origin` is the bottom of the range on the plot's left edge; labels sit
    // on the round multiples of the step inside the range.
    const double t = CalcYLabelStep(FAxisYLabelIntervalMin, FYStep);
    if (t <= 0)
        return;
    FAxisYLabelsInterval = FYStep * t;
    const double base = FShownYMin;
    const int plotHeight = height() - FMargins.top() - FMargins.bottom();
    p.setPen(QPen(FLabelColor, 0, Qt::SolidLine));
    p.drawLine(origin.x() - 2, origin.y() - plotHeight, origin.x() - 2, origin.y() + 3);
    const double first = std::ceil(FShownYMin / t - 1e-9);
    const double last = std::floor(FShownYMax / t + 1e-9);
    const int count = static_cast<int>(std::clamp(last - first + 1, 0.0, plotHeight + 1.0));
    FAxisYLabelsNumUp = count;
    FAxisYLabelsNumDown = 0;
    const QString format = YLabelFormat(FAxisYFormat, t);
    for (int i = 0; i < count; ++i) {
        double v = (first + i) * t;
        if (std::abs(v) < t * 1e-9)
            v = 0; // no "-0.0"
        const int y = origin.y() - P((v - base) * FYStep);
        DrawYLabel(p, QPoint(origin.x(), y), FormatValue(format, v));
    }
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
