#pragma once

#include "ChartStats.h"
#include "MinMaxPyramid.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class TWaveform;

using TArrOfDouble = std::vector<double>;
using TArrOfInteger = std::vector<qint32>;

// Where each displayed value sits in the full history. A displayed range is
// always one contiguous run of the history (zooming only slices), so the map
// is a start and a length rather than a stored array.
class TIndexView {
public:
    TIndexView() = default;
    TIndexView(qsizetype start, qsizetype count) : FStart(start), FCount(count) {}
    qint32 operator[](qsizetype displayed) const { return static_cast<qint32>(FStart + displayed); }
    qsizetype size() const { return FCount; }
    bool empty() const { return FCount == 0; }

private:
    qsizetype FStart = 0;
    qsizetype FCount = 0;
};

// The user's answers to the chart's save dialog and message box, behind one
// seam so tests can script them.
class TWaveformDialogs {
public:
    virtual ~TWaveformDialogs() = default;
    // Asks for a file name to save to; `selectedFilter` is in/out. An empty
    // result means the user cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& filter,
                                    QString* selectedFilter) = 0;
    virtual void Information(QWidget* parent, const QString& text) = 0;
};

// The real dialog and box.
class TQtWaveformDialogs : public TWaveformDialogs {
public:
    QString GetSaveFileName(QWidget* parent, const QString& filter,
                            QString* selectedFilter) override;
    void Information(QWidget* parent, const QString& text) override;
};

// One line of the chart: the full history of values (with their X value, a
// sample number or a date-time) and the displayed run of it. The chart draws
// it; the series never paints itself.
class TWaveformSeries : public QObject {
    Q_OBJECT

public:
    explicit TWaveformSeries(QObject* owner = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);
    // printf-style format of this series' value in the cursor read-out.
    QString AxisYFormat() const { return FAxisYFormat; }
    void SetAxisYFormat(const QString& value);

    // The displayed values (the whole history unless zoomed).
    std::span<const double> YValues() const;
    const TArrOfDouble& BackYValues() const { return FBackYValues; }
    const TArrOfDouble& BackXValues() const { return FBackXValues; }
    TIndexView YValueIndexs() const { return {FDispStart, FDispCount}; }
    TWaveform* SeriesParent() const { return FSeriesParent; }

    void Clear();
    // Appends one value; repaints the chart unless it is zoomed or being zoomed.
    void AddXYValue(double XValue, double YValue);
    void AddYValue(double YValue);
    // Replace the whole content. Arrays of different lengths are cut to the shorter.
    void AddXYValues(TArrOfDouble XValues, TArrOfDouble YValues);
    void AddYValues(TArrOfDouble Values);

    // Pixel position of displayed value i as of the last paint: x from the
    // plot's left edge, y upwards from the value 0.
    QPoint Point(qsizetype i) const;
    // Number of points computed by the last paint.
    qsizetype PointCount() const;
    // Displayed index nearest to client x, as of the last paint; -1 past the last point.
    int GetIndexByX(int X) const;
    // True while no X value is smaller than the one before it (times that
    // never go back); only such a series can be placed by its X values.
    bool XAscending() const { return FXAscending; }
    // Whether the line is broken between displayed values i - 1 and i: on a
    // time axis, a pause much longer than the usual interval.
    bool BreakBefore(qsizetype i) const;

    // The full polyline through every displayed point, 1 pixel wide, into an
    // RGB32 surface; `origin` is the device position of plot point (0, 0).
    void DrawLine(QImage& surface, QPoint origin) const;
    // The same pixels at a cost bounded by the plot width: per pixel column only
    // the first, lowest, highest and last value are drawn.
    void DrawLineSummary(QImage& surface, QPoint origin) const;

private:
    friend class TWaveform;

    int PixelY(double v) const;
    int PointX(qsizetype i) const;
    double DisplayedY(qsizetype i) const { return FBackYValues[FDispStart + i]; }
    double DisplayedX(qsizetype i) const { return FBackXValues[FDispStart + i]; }
    void NoteAppended(double XValue);
    // The first displayed index whose point lies in `column` or right of it;
    // on a time axis it is looked for from `from` on, near `hint` when that
    // lies beyond `from`.
    qsizetype FirstIndexInColumn(int column, qsizetype from = 0, qsizetype hint = -1) const;
    // The first displayed index in [lo, hi) whose point lies at plot x or
    // right of it (hi when none), as of the last scaling.
    qsizetype FirstPointAtOrRight(qsizetype lo, qsizetype hi, int x) const;
    // The line through every displayed point, and the same per pixel column,
    // handed to a sink of segments (the raster or a vector painter).
    template <typename Sink> void DrawPolyline(Sink& sink, QPoint origin) const;
    template <typename Sink> void DrawSummary(Sink& sink, QPoint origin, int plotWidth) const;
    void CalcMinMax(bool axisYAuto, bool fitToData);
    void SliceDisplayed(qsizetype first, qsizetype last);
    void ShowAll();
    void RequestRepaint();

    TWaveform* FSeriesParent = nullptr;
    double FXStep = 0;
    double FYStep = 0;
    // The value at the plot's bottom edge when fitted to the data, else 0;
    // pixel y counts from it.
    double FYBase = 0;
    // On a time axis FXStep is pixels per X unit from FX0, the first
    // displayed X; FGapLimit is the longest step still drawn as a line.
    bool FTimeAxis = false;
    double FX0 = 0;
    double FGapLimit = 0;
    bool FXAscending = true;
    TRunningSums FSums;
    TArrOfDouble FBackYValues;
    TArrOfDouble FBackXValues;
    TMinMaxPyramid FSummary;
    qsizetype FDispStart = 0;
    qsizetype FDispCount = 0;
    qsizetype FPointCount = 0;
    double FAxisYMin = 0;
    double FAxisYMax = 0;
    QString FAxisYFormat;
    QColor FColor = Qt::black;
};

// Self-painted line chart of measurement series against sample number or
// date-time, with automatic value range, label steps on both axes, a cursor
// line with read-out, rubber-band zoom and picture export.
class TWaveform : public QWidget {
    Q_OBJECT

public:
    explicit TWaveform(QWidget* parent = nullptr);
    ~TWaveform() override;

    void AddSeries(TWaveformSeries* ASeries);
    // Empties every series and leaves any zoom and the cursor.
    void Clear();
    void AxisYSetMinMax(double AMin, double AMax);
    // Shows the whole history again, including values added while zoomed.
    void ExitZoom();
    // The next paint draws the chart afresh from its data (a repaint); a plain
    // update() only puts the last picture back.
    void Invalidate();

    TWaveformSeries* MainSeries() const { return FMainSeries; }
    void SetMainSeries(TWaveformSeries* value);
    TWaveformSeries* Series(int index) const { return FSeries.at(index); }
    void SetSeries(int index, TWaveformSeries* value);
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    const TArrOfDouble& BackXValues() const { return FMainSeries->BackXValues(); }
    TIndexView YValueIndexs() const { return FMainSeries->YValueIndexs(); }

    bool Zoomed() const { return FZoomed; }
    void SetZoomed(bool value) { FZoomed = value; }
    bool Zooming() const { return FZooming; }

    bool AxisYAuto() const { return FAxisYAuto; }
    void SetAxisYAuto(bool value);
    double AxisYMin() const { return FAxisYMin; }
    void SetAxisYMin(double value);
    double AxisYMax() const { return FAxisYMax; }
    void SetAxisYMax(double value);
    bool AxisXLabels() const { return FAxisXLabels; }
    void SetAxisXLabels(bool value);
    double AxisXLabelIntervalMin() const { return FAxisXLabelIntervalMin; }
    void SetAxisXLabelIntervalMin(double value);
    bool AxisXIsDatetime() const { return FAxisXIsDatetime; }
    void SetAxisXIsDatetime(bool value);
    QString AxisXFormat() const { return FAxisXFormat; }
    void SetAxisXFormat(const QString& value);
    QString AxisXDateFormat() const { return FAxisXDateFormat; }
    void SetAxisXDateFormat(const QString& value);
    QString AxisXTimeFormat() const { return FAxisXTimeFormat; }
    void SetAxisXTimeFormat(const QString& value);
    bool AxisYLabels() const { return FAxisYLabels; }
    void SetAxisYLabels(bool value);
    double AxisYLabelIntervalMin() const { return FAxisYLabelIntervalMin; }
    void SetAxisYLabelIntervalMin(double value);
    // Plain store: shows with the next repaint.
    QString AxisYFormat() const { return FAxisYFormat; }
    void SetAxisYFormat(const QString& value) { FAxisYFormat = value; }
    QColor IndicatorColor() const { return FIndicatorColor; }
    void SetIndicatorColor(const QColor& value) { FIndicatorColor = value; }
    bool AllowZoom() const { return FAllowZoom; }
    void SetAllowZoom(bool value) { FAllowZoom = value; }
    bool IndicatorShow() const { return FIndicatorShow; }
    void SetIndicatorShow(bool value);
    bool ShowZeroLine() const { return FShowBaseLine; }
    void SetShowZeroLine(bool value);
    QColor LabelColor() const { return FLabelColor; }
    void SetLabelColor(const QColor& value);

    // Background colour, text colour and the plot area's insets.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& value);
    QMargins Margins() const { return FMargins; }
    void SetMargins(const QMargins& value);

    // Displayed index under the cursor line; -1 when none.
    int IndicatorIndex() const { return FIndicatorIndex; }

    // Scale of the last paint: pixels per sample and per value unit, the
    // value range, the label steps and counts.
    double XStep() const { return FXStep; }
    double YStep() const { return FYStep; }
    double AxisYMinShown() const { return FShownYMin; }
    double AxisYMaxShown() const { return FShownYMax; }
    double AxisXLabelsInterval() const { return FAxisXLabelsInterval; }
    int AxisXLabelsNum() const { return FAxisXLabelsNum; }
    double AxisYLabelsInterval() const { return FAxisYLabelsInterval; }
    int AxisYLabelsNumUp() const { return FAxisYLabelsNumUp; }
    int AxisYLabelsNumDown() const { return FAxisYLabelsNumDown; }
    // The texts drawn by the last paint, in drawing order.
    const QStringList& XLabelTexts() const { return FXLabelTexts; }
    const QStringList& YLabelTexts() const { return FYLabelTexts; }
    // The cursor read-out the chart shows itself; empty when none or handled.
    QString IndicatorText() const { return FIndicatorText; }

    // Draws the series per pixel column (true, the default) or through every point.
    bool SummaryDrawing() const { return FSummaryDrawing; }
    void SetSummaryDrawing(bool value);

    // "Fit to data": the automatic value range spans the displayed values with
    // a small margin instead of always reaching 0. Off: the range includes 0.
    bool FitToData() const { return FFitToData; }
    void SetFitToData(bool value);
    // "Time axis": points are placed by their X value (their time), and a
    // pause of more than five usual intervals breaks the line. Off: points are
    // evenly spaced by sample number. A series whose X values go back is
    // always drawn by sample number.
    bool TimeAxis() const { return FTimeAxis; }
    void SetTimeAxis(bool value);
    // Whether the last paint placed the points by time.
    bool TimeAxisShown() const { return FTimeAxisShown; }

    // A labelled mark on the curve at value `historyIndex` of the main
    // series (a change of range, of relative mode ...). Marks go with Clear.
    void AddEvent(qsizetype historyIndex, const QString& text);
    // The marks' texts at displayed index `index`, oldest first.
    QStringList EventsAt(int index) const;
    // The marks shown by the last paint.
    const QStringList& EventTexts() const { return FEventTexts; }

    // Statistics of the main series' displayed values (the whole curve, or
    // the zoomed part); slope is per X unit (per day for date-times).
    struct TDisplayedStats {
        qsizetype count = 0;
        double min = 0;
        double max = 0;
        double mean = 0;
        double stdDev = 0;
        double slope = 0;
        bool hasSlope = false;
    };
    TDisplayedStats DisplayedStats() const;

    // The unit named in the caption line of an exported picture.
    QString CaptionUnit() const { return FCaptionUnit; }
    void SetCaptionUnit(const QString& value) { FCaptionUnit = value; }
    // The caption line of an exported picture: unit and first and last X
    // shown; empty for an empty chart.
    QString CaptionText() const;

    QMenu* PopupMenu() const { return FPopupMenu; }
    void CreatePopupMenu();
    // Replaces the save dialog and message box (tests script them).
    void SetDialogs(std::unique_ptr<TWaveformDialogs> dialogs);

    // The chart as the screen shows it, cursor line included.
    QImage Picture();
    // Writes the picture with its caption line in the format the name's
    // extension asks for (.bmp, .jpg, .jpeg, .png, .svg, .pdf, any case); the
    // SVG and PDF files are drawn as lines and text by the same painting code.
    // False when the extension is unknown or writing fails.
    bool SavePicture(const QString& fileName);

    // Formats a value with a printf-style format ("%.2f") and the locale's
    // decimal separator.
    static QString FormatValue(const QString& format, double value);
    // Formats a date-time (days since 30 December 1899) with a pattern of
    // yyyy, yy, mm, dd, hh, ss; "/" and ":" are the locale's separators.
    static QString FormatDateTime(const QString& pattern, double value);
    static double CalcXLabelStep(double intervalMin, double step);
    static double CalcYLabelStep(double intervalMin, double step);
    // The step of the labels on a time axis: round clock steps for date-times
    // (in days), else 1, 2 or 5 times a power of ten.
    static double CalcTimeLabelStep(bool dateTime, double intervalMin, double pixelsPerUnit);
    // The format of value labels `step` apart: `format`, or for a fixed-point
    // format with too few decimals the same with the step's decimals, so no
    // two labels read alike.
    static QString YLabelFormat(const QString& format, double step);

    QSize sizeHint() const override { return {105, 105}; }

signals:
    // The cursor moved to displayed index Index; a slot that sets Handled
    // shows its own read-out and the chart draws none.
    void OnIndicatorValue(quint32 Index, bool& Handled);
    // End of every full paint.
    void OnPaint(TWaveform* Sender);
    // A zoomed part is shown (true) or the whole curve again (false).
    void ZoomChanged(bool zoomed);
    // The user switched "Fit to data" or "Time axis" in the context menu.
    void ViewOptionsChanged();

public slots:
    // The popup menu's "&Save".
    void SavePictureClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TWaveformSeries;

    enum class Overlay { Indicator, RubberBand };

    // Cursor, read-out and zoom back to none, then a full repaint.
    void ResetCursorAndZoom();
    void CalcScale();
    void CalcTimeScale(int plotWidth);
    void CalcPoints();
    void EnsureScaled();
    void PaintChart();
    // Everything but the cursor: into the off-screen picture (raster set) or
    // as lines and text on any painter (a vector file).
    void PaintContent(QPainter& p, QImage* raster);
    void DrawEmpty(QPainter& p);
    void DrawXLabels(QPainter& p);
    QStringList XLabelTextsOf(double v) const;
    void DrawXLabel(QPainter& p, int x, int y0, double v);
    void DrawTimeLabels(QPainter& p, double intervalMin, int y0);
    void DrawYLabel(QPainter& p, QPoint at, const QString& text);
    void DrawYLabels(QPainter& p, QPoint origin);
    void DrawFittedYLabels(QPainter& p, QPoint origin);
    void DrawZeroLine(QPainter& p, QPoint origin);
    void DrawEvents(QPainter& p);
    int CaptionHeight() const;
    void DrawCaption(QPainter& p);
    void DrawExport(QPainter& p);
    void SetCheckedOption(bool& field, bool value);
    void DrawIndicator(QPainter& p, int x);
    void DrawIndicatorValue(bool AErase);
    void DrawReadOut(QPainter& p);
    void MoveIndicatorTo(int index);
    bool FindZoomRange();
    void EndDrag(QPoint pos);
    void CancelDrag();
    int IndicatorX() const;
    QRect IndicatorRect(int x) const;
    QRect ReadOutRect() const;
    bool PlotIsEmpty() const;
    void CommitZoom();

    double FXStep = 0;
    double FYStep = 0;
    int FZoomStartIdx = -1;
    int FZoomEndIdx = -1;
    bool FAxisYAuto = true;
    double FAxisYMin = 0;
    double FAxisYMax = 0;
    double FShownYMin = 0;
    double FShownYMax = 0;
    int FPreIndicatorX = -1;
    QImage FZoomSelectRect;
    QImage FPaintRect;
    QPoint FZoomSelectStartPt;
    QPoint FZoomCurrentPt;
    QColor FIndicatorColor = QColor(255, 0, 0);
    int FIndicatorIndex = -1;
    bool FZooming = false;
    bool FZoomed = false;
    QPoint FZoomStartPt;
    QPoint FZoomEndPt;
    bool FAllowZoom = false;
    bool FIndicatorShow = false;
    bool FAxisXAuto = true;
    double FAxisXMin = 0;
    double FAxisXMax = 0;
    bool FAxisXLabels = false;
    double FAxisXLabelsInterval = 30.0;
    int FAxisXLabelsNum = 5;
    double FAxisXLabelIntervalMin = 30.0;
    std::vector<TWaveformSeries*> FSeries;
    TWaveformSeries* FMainSeries = nullptr;
    bool FAxisYLabels = false;
    double FAxisYLabelIntervalMin = 15.0;
    double FAxisYLabelsInterval = 0;
    int FAxisYLabelsNumUp = 0;
    int FAxisYLabelsNumDown = 0;
    bool FAxisXIsDatetime = false;
    QString FAxisXDateFormat = QStringLiteral("yyyy/mm/dd");
    QString FAxisXTimeFormat = QStringLiteral("hh:mm:ss");
    QString FAxisXFormat = QStringLiteral("%.0f");
    QString FAxisYFormat = QStringLiteral("%.2f");
    bool FShowBaseLine = true;
    QMenu* FPopupMenu = nullptr;
    QColor FLabelColor = Qt::black;
    bool FInitFlag = false;

    QColor FColor = Qt::white;
    QColor FFontColor = Qt::black;
    QMargins FMargins{3, 3, 3, 3};
    bool FSummaryDrawing = true;
    bool FDirty = true;
    bool FReadOutHandled = false;
    Overlay FOverlay = Overlay::Indicator;
    QString FIndicatorText;
    QStringList FXLabelTexts;
    QStringList FYLabelTexts;
    std::unique_ptr<TWaveformDialogs> FDialogs;

    bool FFitToData = false;
    bool FTimeAxis = false;
    bool FTimeAxisShown = false;
    QAction* miFitToData = nullptr;
    QAction* miTimeAxis = nullptr;
    struct TEvent {
        qsizetype index;
        QString text;
    };
    std::vector<TEvent> FEvents;
    QStringList FEventTexts;
    QString FCaptionUnit;
};
