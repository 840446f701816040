#include "LcdWidgets.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

// ---------------------------------------------------------------------------
// Accessibility: the painted controls read as text and pictures.

namespace {

class TLcdDisplayAccessible : public QAccessibleWidget {
public:
    explicit TLcdDisplayAccessible(TLcdDisplay* display)
        : QAccessibleWidget(display, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* display = static_cast<const TLcdDisplay*>(widget());
        // The owner names a reading with its caption and unit; the bare
        // reading serves when it does not.
        if (t == QAccessible::Name && display->accessibleName().isEmpty())
            return display->text();
        if (t == QAccessible::Value)
            return display->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* LcdAccessibleFactory(const QString& key, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    if (key == QLatin1String("TLcdDisplay"))
        return new TLcdDisplayAccessible(static_cast<TLcdDisplay*>(object));
    if (key == QLatin1String("TLcdSymbol"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

void InstallLcdAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(LcdAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

// ---------------------------------------------------------------------------
// TLcdDisplay

namespace {

// Unlit segments: a light grey that reads as "off" on the white display ground.
const QColor kUnlitSegments(0xE8, 0xE8, 0xE8);

// Characters that take no digit position of their own on a segment display.
bool IsSegmentPoint(QChar c) {
    return c == u'.' || c == u':' || c == u',';
}

} // namespace

TLcdDisplay::TLcdDisplay(QWidget* parent, int digitCells)
    : QWidget(parent), FDigitCells(digitCells) {
    InstallLcdAccessibleFactory();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLcdDisplay::setText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    update();
}

void TLcdDisplay::setGhost(bool ghost) {
    if (ghost == FGhost)
        return;
    FGhost = ghost;
    update();
}

void TLcdDisplay::setTextColor(const QColor& color) {
    if (color == FTextColor)
        return;
    FTextColor = color;
    update();
}

QString TLcdDisplay::GhostText(const QString& reading, int digitCells) {
    int cells = 0;
    for (QChar c : reading)
        if (!IsSegmentPoint(c))
            ++cells;
    cells = std::max(cells, digitCells);
    QString ghost;
    ghost.reserve(cells * 2);
    for (int i = 0; i < cells; ++i)
        ghost += QStringLiteral("8.");
    return ghost;
}

void TLcdDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A little room on the right keeps the last segment off the edge.
    const QRect area = rect().adjusted(0, 0, -3, 0);
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;

    QString shown = FText;
    QString ghost;
    if (FGhost) {
        // Segment displays have one point per digit and an "O" that is a full
        // zero. A comma decimal separator is drawn as that point on purpose:
        // it is what the meter's own glass shows. The table, the files and
        // the accessible text keep the user's separator.
        shown.replace(u',', u'.');
        shown.replace(u'O', u'0');
        ghost = GhostText(shown, FDigitCells);
    }
    // A reading wider than the display (a sign before five digits) is drawn
    // smaller rather than cut off.
    QFont face = font();
    const QString& widest = ghost.isEmpty() ? shown : ghost;
    const int needed = QFontMetrics(face).horizontalAdvance(widest);
    if (needed > area.width() && face.pixelSize() > 0) {
        face.setPixelSize(std::max(1, face.pixelSize() * area.width() / needed));
    }
    painter.setFont(face);
    if (FGhost) {
        painter.setPen(kUnlitSegments);
        painter.drawText(area, flags, ghost);
    }
    painter.setPen(FTextColor);
    painter.drawText(area, flags, shown);
}

// ---------------------------------------------------------------------------
// TLcdSymbol

namespace {

// The symbols are designed in a 100 x 100 box and scaled into the control.
QPainterPath HighVoltagePath(QPainterPath& filled) {
    QPainterPath outline;
    outline.moveTo(50, 6);
    outline.lineTo(96, 90);
    outline.lineTo(4, 90);
    outline.closeSubpath();
    // Lightning bolt inside the warning triangle.
    filled.moveTo(57, 30);
    filled.lineTo(37, 62);
    filled.lineTo(50, 62);
    filled.lineTo(43, 84);
    filled.lineTo(66, 50);
    filled.lineTo(53, 50);
    filled.lineTo(62, 30);
    filled.closeSubpath();
    return outline;
}

QPainterPath BeeperPath(QPainterPath& filled) {
    // Loudspeaker...
    filled.moveTo(6, 38);
    filled.lineTo(22, 38);
    filled.lineTo(42, 20);
    filled.lineTo(42, 80);
    filled.lineTo(22, 62);
    filled.lineTo(6, 62);
    filled.closeSubpath();
    // ...and its sound waves.
    QPainterPath waves;
    for (int radius : {16, 30, 44}) {
        const QRectF box(44 - radius, 50 - radius, 2 * radius, 2 * radius);
        waves.arcMoveTo(box, 40);
        waves.arcTo(box, 40, -80);
    }
    return waves;
}

QPainterPath DiodePath(QPainterPath& filled) {
    // Anode lead, triangle, cathode bar, cathode lead.
    filled.moveTo(28, 20);
    filled.lineTo(66, 50);
    filled.lineTo(28, 80);
    filled.closeSubpath();
    QPainterPath lines;
    lines.moveTo(2, 50);
    lines.lineTo(28, 50);
    lines.moveTo(68, 20);
    lines.lineTo(68, 80);
    lines.moveTo(68, 50);
    lines.lineTo(98, 50);
    return lines;
}

} // namespace

TLcdSymbol::TLcdSymbol(Kind kind, QWidget* parent) : QWidget(parent), FKind(kind) {
    InstallLcdAccessibleFactory();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLcdSymbol::setColor(const QColor& color) {
    if (color == FColor)
        return;
    FColor = color;
    update();
}

void TLcdSymbol::paintEvent(QPaintEvent*) {
    QPainterPath filled;
    QPainterPath stroked;
    switch (FKind) {
    case Kind::HighVoltage:
        stroked = HighVoltagePath(filled);
        break;
    case Kind::Beeper:
        stroked = BeeperPath(filled);
        break;
    case Kind::Diode:
        stroked = DiodePath(filled);
        break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the design's square aspect, centred in the control.
    const qreal side = std::min(width(), height());
    painter.translate((width() - side) / 2.0, (height() - side) / 2.0);
    painter.scale(side / 100.0, side / 100.0);
    QPen pen(FColor, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroked);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FColor);
    painter.drawPath(filled);
}
