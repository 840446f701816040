#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <stdexcept>

// Raised by a control when a property is given a value it cannot hold.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bar graph of the meter's display: a graduated scale divided into
// `Portions` labelled parts and, under it, a bar that runs from the value 0 to
// `Position`. Paints only; it takes no input.
class TCProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Portions READ Portions WRITE SetPortions)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    explicit TCProgressBar(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    // Throw EInvalidOperation("TCProgressBar property out of range") when the
    // new pair would have its maximum below its minimum; nothing changes then.
    void SetMin(int value);
    void SetMax(int value);

    double Position() const { return FPosition; }
    // Clamps into [Min, Max]. A NaN is ignored: it has no place on the scale.
    void SetPosition(double value);

    int Portions() const { return FPortions; }
    void SetPortions(int value);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);

    // Only the left and right insets are used: they frame the scale.
    QMargins Margins() const { return FMargins; }
    void SetMargins(const QMargins& value);

    // The label of every portion start, left to right, as the scale shows them.
    QStringList Labels() const;

    // How much larger than its design the scale is drawn: the label row, the
    // ticks and the gaps between them (label font excluded: it is the
    // control's font). 1 is the design, where the ticks end at y 18.
    double Scale() const { return FScale; }
    void SetScale(double value);

    // What the width can show. Ticks closer than MinTickGap pixels are thinned
    // to every fifth, then to the portion starts; labels that would touch are
    // thinned to every other one, every fourth ... (the first is always kept).
    static constexpr double MinTickGap = 3.0;
    static constexpr int MinLabelGap = 4;
    // Every TickStep()-th tick of a portion is drawn: 1, 5 or 10.
    int TickStep() const;
    // Every LabelStep()-th label is drawn, counting from the first.
    int LabelStep() const;
    // Where label i is drawn, in the control's pixels.
    QRect LabelRect(int i) const;

    // The drawing area, kept in step with the size and the margins.
    QRect DrawRect() const { return FRect; }

    QSize sizeHint() const override { return {242, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetRange(int newMin, int newMax);
    void UpdateRect();
    double SmallStep() const;
    int TickBaseline() const;

    int FMax = 100;
    int FMin = 0;
    double FOrigin = 0;
    double FStep = 0;
    double FSmallStep = 0;
    double FPosition = 0;
    int FPortions = 10;
    int FYPos = 18;
    QRect FRect;
    QColor FColor;
    QMargins FMargins{15, 0, 15, 0};
    double FScale = 1.0;
};
