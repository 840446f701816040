#pragma once

// Small painted controls of the LCD panel: the reading displays and the
// annunciator symbols that no font carries.

#include <QColor>
#include <QString>
#include <QWidget>

// One reading of the meter's display: right-aligned text on the display's
// white ground. With the seven-segment font it also draws the unlit segments
// of every digit position faintly behind the reading, as a real liquid-crystal
// display shows them. Takes no focus, so no caret ever rests in it.
class TLcdDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    // `digitCells` is how many digit positions the unlit segments fill at least.
    explicit TLcdDisplay(QWidget* parent = nullptr, int digitCells = 5);

    QString text() const { return FText; }
    void setText(const QString& text);

    // Draw the unlit segments; only meaningful with the seven-segment font.
    bool ghost() const { return FGhost; }
    void setGhost(bool ghost);

    QColor textColor() const { return FTextColor; }
    void setTextColor(const QColor& color);

    // Text of the unlit segments for a reading: an "8." for every digit
    // position, at least `digitCells` of them.
    static QString GhostText(const QString& reading, int digitCells);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    QColor FTextColor{Qt::black};
    int FDigitCells;
    bool FGhost = false;
};

// An annunciator drawn as a vector path, crisp at any size and pixel ratio.
class TLcdSymbol : public QWidget {
    Q_OBJECT
public:
    enum class Kind { HighVoltage, Beeper, Diode };

    TLcdSymbol(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return FKind; }

    QColor color() const { return FColor; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind FKind;
    QColor FColor{Qt::black};
};
