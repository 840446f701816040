/*
 * Shows the meter's display as a window of fixed controls laid out at a design size of 363 by 255
 * and scaled as one on every resize. Receive turns each packet into a measurement, applies its
 * flag word through setters that show or hide annunciators and pass changes to the setting window,
 * then chooses one decode path and one display path from the max/min, compare and record flags.
 * Values are kept in F fields between packets, so readings a packet leaves out keep their last
 * value. Each packet ends with the screen-reader texts rebuilt from what is shown. The setting
 * window is reached through FSetting, which may be null; ShowDisconnected clears it while it
 * resets, so the reset is not passed on.
 */
#include "ufrmLCD.h"

#include "LcdFonts.h"
#include "LcdWidgets.h"
#include "Measurement.h"
#include "uCProgressBar.h"
#include "ufrmSetting.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Text sizes of the display, in pixels.
constexpr int kUnitPx = 13;
// Captions, descriptions and times; also the window's default font.
constexpr int kSmallPx = 11;
// Unit suffixes and the bar's scale figures.
constexpr int kSuffixPx = 9;

// The display's own layout, and how far it may be shrunk. It grows without
// limit: a large window gets large digits.
constexpr int kGlassWidth = 363;
constexpr int kGlassHeight = 255;
// At this scale the minimum window size is P(217.8) by P(153), that is 218 by 153.
constexpr double kMinScale = 0.6;
// Texts never get smaller than this, whatever the scale; their boxes grow
// instead, away from the side they are aligned to.
constexpr int kMinTextPx = 9;
// A verdict of the compare mode that reads on the white display: dark green
// (contrast 5.1:1 on white) for a pass, red for a fail.
const QColor kPassColor(0, 128, 0);
const QColor kFailColor(255, 0, 0);

// Rounds to the nearest whole pixel, halves away from zero, so 217.8 gives 218 and 0.5 gives 1.
int P(double v) {
    return static_cast<int>(std::lround(v));
}

// Compared with ql::FunctionCode of the mode code; on either code the compare and record panels
// keep the description labels.
constexpr std::uint16_t kCelsius = 0x8100;
constexpr std::uint16_t kFahrenheit = 0x8200;

// Put in the main display when a packet's mode code is invalid.
const QString kNoReading = QStringLiteral("-----");

// Converts using the explicit length, so the whole string is converted even if it holds a NUL
// byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain-text format keeps texts taken from packets from being read as rich text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int pixelSize,
                  bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(lcd::TextFont(pixelSize, bold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One line at the label's current font; placed labels are exactly one line high at their design
// size, and that height is what the scaling later grows from.
int TextHeight(const QLabel* label) {
    return label->fontMetrics().height();
}

// A label that grows to the right from (left, top).
void PlaceLeft(QLabel* label, int left, int top, int width) {
    // The box starts at left and spans width; the text grows rightwards from the left edge.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(left, top, width, TextHeight(label));
}

// A label that grows to the left from its right end.
void PlaceRightEnd(QLabel* label, int right, int top, int width) {
    // The box ends at right, so a longer text such as MANUAL in place of AUTO keeps its right end
    // where it was.
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setGeometry(right - width, top, width, TextHeight(label));
}

// The ghost background is only turned on when the seven-segment font is present; digitCells is
// passed to TLcdDisplay unchanged.
TLcdDisplay* MakeDisplay(QWidget* parent, const char* name, const QRect& geometry, int pixelSize,
                         int digitCells) {
    auto* display = new TLcdDisplay(parent, digitCells);
    display->setObjectName(QLatin1String(name));
    display->setFont(lcd::DigitFont(pixelSize));
    display->setGhost(lcd::HasSevenSegmentFont());
    display->setGeometry(geometry);
    display->setText(QStringLiteral("0.0000"));
    return display;
}

// A filled background makes the panel cover the sibling controls created before it, which sit
// under it in the stacking order.
QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    panel->setGeometry(geometry);
    return panel;
}

// Changes only the WindowText role, so the label keeps the rest of the palette it inherits.
void SetTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

// The order is needed: the decimal point is read from the current locale before any text is
// formatted, RememberLayout records the design geometry before resize can reach ScaleGlass, and
// the initial state and spoken texts come last so they see the finished controls.
TfrmLCD::TfrmLCD(QWidget* owner) : TDockableForm(owner) {
    setObjectName(QStringLiteral("frmLCD"));
    SetCaption(QStringLiteral("LCD"));
    setFont(lcd::TextFont(kSmallPx));
    FDecimalSeparator = QLocale().decimalPoint();
    CreateControls();
    RememberLayout();
    // Below this the texts would no longer read; a smaller host cuts it off.
    setMinimumSize(P(kGlassWidth * kMinScale), P(kGlassHeight * kMinScale));
    resize(kGlassWidth, kGlassHeight);
    ApplyInitialState();
    UpdateSpokenTexts();
}

void TfrmLCD::CreateControls() {
    // The display's ground fills the window; everything sits on it at fixed
    // places, as on the meter's glass.
    pnlLCD = new QFrame(this);
    // A sunken two-pixel frame on a white ground with black text; every control on the glass
    // inherits this palette.
    pnlLCD->setObjectName(QStringLiteral("pnlLCD"));
    pnlLCD->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlLCD->setLineWidth(2);
    pnlLCD->setAutoFillBackground(true);
    QPalette ground = pnlLCD->palette();
    ground.setColor(QPalette::Window, Qt::white);
    ground.setColor(QPalette::WindowText, Qt::black);
    pnlLCD->setPalette(ground);
    pnlLCD->setAccessibleName(QStringLiteral("Meter display"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlLCD);

    // The display keeps its fixed layout; in a larger host it stays centred.
    pnlGlass = new QWidget(pnlLCD);
    // Not in the layout: resizeEvent sizes and centres it by hand.
    pnlGlass->setObjectName(QStringLiteral("pnlGlass"));
    pnlGlass->setGeometry(0, 0, kGlassWidth, kGlassHeight);
    QWidget* p = pnlGlass;
    // Five digit cells at a 53 px digit font.
    lcdDisplayMain = MakeDisplay(p, "lcdDisplayMain", {25, 37, 257, 53}, 53, 5);
    // Not made through MakeDisplay, so it has a text font, no ghost and no initial text; it takes
    // the main display's place, 3 px to the right, and DisplayNormal shows one of the two at a
    // time.
    lcdDisplayMainErr = new TLcdDisplay(p);
    lcdDisplayMainErr->setObjectName(QStringLiteral("lcdDisplayMainErr"));
    lcdDisplayMainErr->setFont(lcd::TextFont(44));
    lcdDisplayMainErr->setGeometry(28, 37, 257, 53);
    lcdDisplayMainErr->hide();

    // Row i of these arrays belongs to auxiliary slot i, so the names and tops must stay in the
    // same order as lcdDisplayAux, lcdAuxUnit and lcdAuxUnit2.
    const std::array<const char*, 3> auxNames{"lcdDisplayAux1", "lcdDisplayAux2", "lcdDisplayAux3"};
    const std::array<const char*, 3> unitNames{"lcdAux1Unit", "lcdAux2Unit", "lcdAux3Unit"};
    const std::array<const char*, 3> suffixNames{"lcdAux1Unit2", "lcdAux2Unit2", "lcdAux3Unit2"};
    const std::array<int, 3> auxTops{93, 133, 172};
    const std::array<int, 3> unitTops{105, 145, 185};
    const std::array<int, 3> suffixTops{109, 148, 188};
    for (int i = 0; i < 3; ++i) {
        // Each auxiliary display is 136 by 33 at a 27 px digit font, with its unit at x 294 and
        // its suffix at x 325.
        lcdDisplayAux[i] = MakeDisplay(p, auxNames[i], {152, auxTops[i], 136, 33}, 27, 5);
        lcdAuxUnit[i] = MakeLabel(p, unitNames[i], {}, kSmallPx);
        PlaceLeft(lcdAuxUnit[i], 294, unitTops[i], 31);
        lcdAuxUnit[i]->hide();
        lcdAuxUnit2[i] = MakeLabel(p, suffixNames[i], {}, kSuffixPx, true);
        // A fixed 16 px box, not one font line high like the others.
        lcdAuxUnit2[i]->setGeometry(325, suffixTops[i], 33, 16);
        lcdAuxUnit2[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The main unit and its suffix are bold and stay shown; an empty text is what makes them
    // blank.
    lcdMainUnit = MakeLabel(p, "lcdMainUnit", {}, kUnitPx, true);
    PlaceLeft(lcdMainUnit, 294, 72, 31);
    lcdMainUnit2 = MakeLabel(p, "lcdMainUnit2", {}, kSuffixPx, true);
    PlaceLeft(lcdMainUnit2, 325, 75, 36);

    // The two descriptions share the right edge at x 146 with the max/min captions;
    // ShowDescriptions, SetRel and the display paths decide which of them are visible.
    lcdAux2Desc = MakeLabel(p, "lcdAux2Desc", {}, kSmallPx);
    PlaceRightEnd(lcdAux2Desc, 146, 142, 110);
    lcdAux2Desc->hide();
    lcdAux3Desc = MakeLabel(p, "lcdAux3Desc", {}, kSmallPx);
    PlaceRightEnd(lcdAux3Desc, 146, 180, 110);
    lcdAux3Desc->hide();

    lcdBar = new TCProgressBar(p);
    lcdBar->setObjectName(QStringLiteral("lcdBar"));
    lcdBar->setGeometry(46, 96, 242, 26);
    // Small scale figures, so that twelve portions still read apart.
    lcdBar->setFont(lcd::TextFont(kSuffixPx));
    // A starting scale only: UpdateBarScale replaces the bounds and portions from the mode code
    // and range.
    lcdBar->SetMin(-6);
    lcdBar->SetMax(6);
    lcdBar->SetPortions(6);
    lcdBar->SetMargins(QMargins(15, 0, 15, 0));
    lcdBar->hide();
    // Shown and hidden together with the bar by SetBar.
    lcdBarUnit = MakeLabel(p, "lcdBarUnit", {}, kSmallPx);
    PlaceLeft(lcdBarUnit, 294, 106, 60);
    lcdBarUnit->hide();

    // Fixed annunciator texts; only their visibility changes, except lcdAuto, whose text SetAuto
    // swaps.
    lcdRel = MakeLabel(p, "lcdRel", QStringLiteral("REL"), kUnitPx, true);
    PlaceLeft(lcdRel, 40, 15, 40);
    lcdRel->hide();
    lcdHold = MakeLabel(p, "lcdHold", QStringLiteral("HOLD"), kUnitPx, true);
    PlaceLeft(lcdHold, 186, 15, 48);
    lcdHold->hide();
    lcdAuto = MakeLabel(p, "lcdAuto", QStringLiteral("AUTO"), kUnitPx, true);
    // Left visible here, so AUTO shows from the start.
    PlaceRightEnd(lcdAuto, 290, 15, 62);

    // Symbols have no text; LitAnnunciators reads their accessible names instead.
    lcdHv = new TLcdSymbol(TLcdSymbol::Kind::HighVoltage, p);
    lcdHv->setObjectName(QStringLiteral("lcdHv"));
    lcdHv->setGeometry(9, 6, 25, 25);
    lcdHv->setAccessibleName(QStringLiteral("High voltage"));
    lcdHv->hide();

    lcdPeakMax = MakeLabel(p, "lcdPeakMax", QStringLiteral("PeakMax"), kSmallPx);
    PlaceLeft(lcdPeakMax, 294, 53, 64);
    lcdPeakMax->hide();
    lcdPeakMin = MakeLabel(p, "lcdPeakMin", QStringLiteral("PeakMin"), kSmallPx);
    PlaceLeft(lcdPeakMin, 294, 132, 64);
    lcdPeakMin->hide();
    lcdLowPass = MakeLabel(p, "lcdLowPass", QStringLiteral("Lo Pass"), kSmallPx);
    PlaceLeft(lcdLowPass, 294, 33, 64);
    lcdLowPass->hide();

    // The beeper and diode symbols share one place; ShowModeSymbols shows each for a different
    // single mode code, so at most one of them is lit.
    lcdBeep = new TLcdSymbol(TLcdSymbol::Kind::Beeper, p);
    lcdBeep->setObjectName(QStringLiteral("lcdBeep"));
    lcdBeep->setGeometry(332, 69, 26, 21);
    lcdBeep->setAccessibleName(QStringLiteral("Beeper"));
    lcdBeep->hide();
    lcdDiode = new TLcdSymbol(TLcdSymbol::Kind::Diode, p);
    lcdDiode->setObjectName(QStringLiteral("lcdDiode"));
    lcdDiode->setGeometry(332, 69, 26, 21);
    lcdDiode->setAccessibleName(QStringLiteral("Diode"));
    lcdDiode->hide();

    // Captions of the three auxiliary rows in max/min mode, one per slot in the order maximum,
    // average, minimum.
    lcdMaximum = MakeLabel(p, "lcdMaximum", QStringLiteral("Maximum"), kSmallPx);
    PlaceRightEnd(lcdMaximum, 146, 96, 110);
    lcdAverage = MakeLabel(p, "lcdAverage", QStringLiteral("Average"), kSmallPx);
    PlaceRightEnd(lcdAverage, 146, 141, 110);
    lcdMinimum = MakeLabel(p, "lcdMinimum", QStringLiteral("Minimum"), kSmallPx);
    PlaceRightEnd(lcdMinimum, 146, 181, 110);
    // One time per auxiliary row, beside its unit column; SetMaxMinAuxTime fills them.
    const std::array<const char*, 3> timeNames{"lcdMaxMinTime1", "lcdMaxMinTime2",
                                               "lcdMaxMinTime3"};
    const std::array<int, 3> timeTops{94, 132, 172};
    for (int i = 0; i < 3; ++i) {
        lcdMaxMinTime[i] = MakeLabel(p, timeNames[i], QStringLiteral("00:00:00"), kSmallPx);
        PlaceLeft(lcdMaxMinTime[i], 294, timeTops[i], 66);
        lcdMaxMinTime[i]->hide();
    }
    // The caption ends at x 146 and its time starts at x 186, the same columns as the rows above.
    lcdMaxminStartTime = MakeLabel(p, "lcdMaxminStartTime", QStringLiteral("Start:"), kSmallPx);
    PlaceRightEnd(lcdMaxminStartTime, 146, 219, 110);
    lcdMaxminStartTime2 = MakeLabel(p, "lcdMaxminStartTime2", QStringLiteral("00:00:00"), kSmallPx);
    PlaceLeft(lcdMaxminStartTime2, 186, 219, 150);
    // All of these are shown again together only by SetMaxMin.
    for (QLabel* label :
         {lcdMaximum, lcdAverage, lcdMinimum, lcdMaxminStartTime, lcdMaxminStartTime2})
        label->hide();

    // Compare panel, over the auxiliary area.
    pnlComp = MakePanel(p, "pnlComp", {6, 95, 341, 102});
    // Its labels are children of the panel, so their places are relative to it and they are hidden
    // with it.
    pnlComp->setAccessibleName(QStringLiteral("Compare"));
    lblCompMode = MakeLabel(pnlComp, "lblCompMode", QStringLiteral("Mode:"), kSmallPx);
    PlaceRightEnd(lblCompMode, 64, 19, 60);
    lblCompModeVal = MakeLabel(pnlComp, "lblCompModeVal", {}, kSmallPx);
    PlaceRightEnd(lblCompModeVal, 130, 19, 64);
    lblCompLow = MakeLabel(pnlComp, "lblCompLow", QStringLiteral("Low:"), kSmallPx);
    PlaceRightEnd(lblCompLow, 64, 39, 60);
    lblCompVal2 = MakeLabel(pnlComp, "lblCompVal2", {}, kSmallPx);
    PlaceRightEnd(lblCompVal2, 130, 39, 64);
    lblCompHigh = MakeLabel(pnlComp, "lblCompHigh", QStringLiteral("High:"), kSmallPx);
    PlaceRightEnd(lblCompHigh, 64, 59, 60);
    lblCompVal1 = MakeLabel(pnlComp, "lblCompVal1", {}, kSmallPx);
    PlaceRightEnd(lblCompVal1, 130, 59, 64);
    // Right-aligned and vertically centred in a 100 by 40 box; DisplayCompare sets its text and
    // colour.
    lblCompResult = MakeLabel(pnlComp, "lblCompResult", QStringLiteral("FAIL"), 32);
    lblCompResult->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCompResult->setGeometry(182, 27, 100, 40);
    pnlComp->hide();

    // Record panel, over the auxiliary area.
    pnlRecord = MakePanel(p, "pnlRecord", {9, 116, 341, 102});
    // Created after the compare panel, so where the two overlap this one is on top.
    pnlRecord->setAccessibleName(QStringLiteral("Recording"));
    // The captions go in rows 20 px apart from a top of 19, that is 19, 39, 59 and 79, all ending
    // at x 100.
    const std::array<const char*, 4> captions{
        "Elapsed time:", "Remainning time:", "Samples:", "Start Time:"};
    for (int i = 0; i < 4; ++i) {
        QLabel* caption =
            MakeLabel(pnlRecord, "lblRecordCaption", QLatin1String(captions[i]), kSmallPx);
        // Each value ends at x 226 on the row of its caption.
        PlaceRightEnd(caption, 100, 19 + 20 * i, 100);
    }
    // Placeholder texts until DisplayRecord writes the recording figures.
    lblElapse = MakeLabel(pnlRecord, "lblElapse", QStringLiteral("0000:00:00"), kSmallPx);
    PlaceRightEnd(lblElapse, 226, 19, 120);
    lblRemainning = MakeLabel(pnlRecord, "lblRemainning", QStringLiteral("0000:00:00"), kSmallPx);
    PlaceRightEnd(lblRemainning, 226, 39, 120);
    lblSamples = MakeLabel(pnlRecord, "lblSamples", QStringLiteral("0000:00:00"), kSmallPx);
    PlaceRightEnd(lblSamples, 226, 59, 120);
    lblStarttime =
        MakeLabel(pnlRecord, "lblStarttime", QStringLiteral("1989/01/01 00:00:00"), kSmallPx);
    PlaceRightEnd(lblStarttime, 226, 80, 120);
    pnlRecord->hide();
}

// Brings the flags to their idle state through the setters, so each setter's guard and side
// effects apply as on a packet. The bar value is set to the bar's own position so FBarValue agrees
// with what the bar shows.
void TfrmLCD::ApplyInitialState() {
    SetAux1(true);
    SetAux2(true);
    SetAux3(true);
    SetAux1Unit({});
    SetAux2Unit({});
    SetAux3Unit({});
    SetBar(false);
    SetRel(false);
    SetMaxMin(false);
    SetAuto(true);
    SetHold(false);
    SetHv(false);
    SetLEAD_X(false);
    SetCap_Dc(false);
    SetPeak(false);
    SetBarValue(static_cast<float>(lcdBar->Position()));
    SetMeasureCode(0);
}

// Held through QPointer, so it reads as null once the setting window is destroyed and every null
// check below covers that case too.
void TfrmLCD::SetSettingWindow(TfrmSetting* setting) {
    FSetting = setting;
}

// The base class handles the event first; then the glass is scaled and centred in the new size.
void TfrmLCD::resizeEvent(QResizeEvent* event) {
    TDockableForm::resizeEvent(event);
    // The smaller of the two ratios keeps the glass's proportions: a 726 by 300 window gives
    // min(2.0, 1.176), so the glass becomes 427 by 300.
    const double fit = std::min(double(width()) / kGlassWidth, double(height()) / kGlassHeight);
    ScaleGlass(std::max(fit, kMinScale));
    // Centres the glass, in that example at x (726 − 427) / 2 = 149. When the window is smaller
    // than the glass the offset is clamped to 0, so the glass sits at the top left and is cut off
    // at the right and bottom.
    pnlGlass->move(std::max(0, (width() - pnlGlass->width()) / 2),
                   std::max(0, (height() - pnlGlass->height()) / 2));
}

void TfrmLCD::RememberLayout() {
    // Must run once, while the controls still have their design geometry; running it after scaling
    // would take scaled places as the design.
    FLayout.clear();
    for (QWidget* control : pnlGlass->findChildren<QWidget*>())
        FLayout.push_back({control, control->geometry(), control->font().pixelSize()});
}

// The display keeps its proportions at any size, as the meter's glass does:
// places and text sizes are scaled alike. Below the design size the texts
// stop shrinking at a legible size, and the bar keeps its design height and
// figures, thinning its ticks and figures to what its width shows.
void TfrmLCD::ScaleGlass(double scale) {
    // Compares the exact scale, so a resize that keeps the same fit leaves every control as it is.
    if (scale == FScale)
        return;
    FScale = scale;
    // Scales a design length and rounds it to a whole pixel.
    auto at = [scale](double v) { return P(v * scale); };
    pnlGlass->resize(at(kGlassWidth), at(kGlassHeight));
    for (const LaidOut& item : FLayout) {
        // Skips a control that has been deleted since RememberLayout.
        if (item.control.isNull())
            continue;
        const QRect& g = item.geometry;
        // Scales the corners rather than the width and height, so neighbouring boxes still meet
        // after rounding. For {152, 93, 136, 33} at 1.5 this gives left 228, top P(139.5) = 140,
        // right P(432) − 1 = 431 and bottom P(189) − 1 = 188.
        QRect scaled(QPoint(at(g.left()), at(g.top())),
                     QPoint(at(g.left() + g.width()) - 1, at(g.top() + g.height()) - 1));
        if (item.control == lcdBar) {
            // Below the design size the bar keeps its design height, here 26, and its figure size;
            // only its width shrinks. Above it, the height and figures grow with the scale.
            const double barScale = std::max(1.0, scale);
            scaled.setHeight(P(g.height() * barScale));
            lcdBar->SetScale(barScale);
            QFont font = lcdBar->font();
            font.setPixelSize(P(item.pixelSize * barScale));
            lcdBar->setFont(font);
        } else if (item.pixelSize > 0) {
            // pixelSize is −1 for a font set by point size, so those controls were skipped above;
            // a scaled size is never below 1 pixel.
            const int scaledPx = std::max(1, at(item.pixelSize));
            // Only labels are held at the legible minimum; displays and symbols scale freely.
            const int pixelSize = qobject_cast<QLabel*>(item.control) != nullptr
                                      ? std::max(kMinTextPx, scaledPx)
                                      : scaledPx;
            QFont font = item.control->font();
            font.setPixelSize(pixelSize);
            item.control->setFont(font);
            // The label's text ended up larger than the scale allows, so its box grows by the same
            // ratio. At 0.6 an 11 px label scales to P(6.6) = 7, is raised to 9 and grows by 9/7.
            if (pixelSize > scaledPx) {
                const double grow = double(pixelSize) / scaledPx;
                const QSize size(P(scaled.width() * grow), P(scaled.height() * grow));
                const auto* label = static_cast<QLabel*>(item.control.data());
                // Right-aligned labels keep their right edge and grow leftwards; others keep their
                // top left. At 0.6, lcdMaximum spans 22 to 87 (width 66); grown to width 85, its
                // new left is 87 − 85 + 1 = 3.
                if (label->alignment() & Qt::AlignRight)
                    scaled = QRect(QPoint(scaled.right() - size.width() + 1, scaled.top()), size);
                else
                    scaled.setSize(size);
                // Kept on the glass: a grown box at its edge moves inwards.
                const QRect glass(QPoint(0, 0), item.control->parentWidget()->size());
                // The left edge is clamped last, so a box wider than its parent keeps its left
                // edge at 0 and runs past the right.
                scaled.moveRight(std::min(scaled.right(), glass.right()));
                scaled.moveLeft(std::max(scaled.left(), 0));
            }
        }
        item.control->setGeometry(scaled);
    }
}

// Null when no setting window is attached or it has been destroyed.
TfrmSetting* TfrmLCD::SettingWindow() const {
    return FSetting.data();
}

// The main display's text, even while the lead-error display is shown in its place.
QString TfrmLCD::MainDisplayText() const {
    return lcdDisplayMain->text();
}

void TfrmLCD::ShowDisconnected() {
    // Detached for the length of the reset, so SetRel, SetMaxMin, SetAuto, SetMeasureCode and
    // SetRange don't send the reset state to the setting window; it is put back at the end.
    const QPointer<TfrmSetting> setting = std::exchange(FSetting, nullptr);
    // The compare, record and max/min modes are turned off first, because SetBar in
    // ApplyInitialState only records its value when max/min mode is off.
    FFlag = 0;
    SetCOMP(false);
    SetRecord_(false);
    SetMaxMin(false);
    SetBarValue(0);
    ApplyInitialState();
    FMainValue = 0;
    FMainVst = FMainOL = FMainDot = 0;
    FAuxValue = {};
    FAuxVst = FAuxOL = FAuxDot = {};
    SetMainUnit({});
    SetBarUnit({});
    lcdDisplayMain->setText(QStringLiteral("0.0000"));
    lcdDisplayMain->show();
    lcdDisplayMainErr->hide();
    for (TLcdDisplay* aux : lcdDisplayAux)
        aux->setText(QStringLiteral("0.0000"));
    for (QWidget* w : {static_cast<QWidget*>(lcdAux2Desc), static_cast<QWidget*>(lcdAux3Desc),
                       static_cast<QWidget*>(lcdLowPass), static_cast<QWidget*>(lcdBeep),
                       static_cast<QWidget*>(lcdDiode)})
        w->hide();
    FSetting = setting;
    UpdateSpokenTexts();
}

// ---------------------------------------------------------------------------
// What a screen reader reads

bool TfrmLCD::Shown(const QWidget* control) const {
    // Counts a control as shown if it would be visible whenever the glass is, so the answer is the
    // same while the window is hidden; a child of a hidden panel counts as not shown.
    return control->isVisibleTo(pnlGlass);
}

QString TfrmLCD::MainReadingText() const {
    // When the lead-error display is up, its text is read and no unit is added.
    const bool leadError = Shown(lcdDisplayMainErr);
    QString reading = leadError ? lcdDisplayMainErr->text() : lcdDisplayMain->text();
    // A blanked main display, as in DisplayNormal when FCap_Dc is set, is read out as "blank".
    if (reading.isEmpty())
        reading = QStringLiteral("blank");
    QString text = QStringLiteral("Main reading %1").arg(reading);
    // Trimmed, so an empty suffix or an empty unit leaves no stray space.
    const QString unit = (lcdMainUnit->text() + QLatin1Char(' ') + lcdMainUnit2->text()).trimmed();
    if (!unit.isEmpty() && !leadError)
        text += QLatin1Char(' ') + unit;
    // No mode part is added when the code has no primary name.
    const auto primary = ql::PrimaryModeName(FMeasureCode);
    if (primary) {
        QString mode = FromUtf8(std::string(*primary));
        const auto secondary = ql::SecondaryModeName(FMeasureCode);
        // A secondary name is added only when it is non-empty and differs from the primary one.
        if (secondary && !secondary->empty() && *secondary != *primary) {
            const QString sub = FromUtf8(std::string(*secondary));
            // A secondary name that starts with the primary one replaces it, so the primary name
            // is not read twice.
            mode = sub.startsWith(mode) ? sub : mode + QLatin1Char(' ') + sub;
        }
        text += QStringLiteral(", mode %1").arg(mode);
    }
    return text;
}

// slot must be 0 to 2, matching the three-element arrays used here.
QString TfrmLCD::AuxReadingText(int slot) const {
    // The caption the panel shows beside the reading, if any.
    const std::array<const QLabel*, 3> maxMinCaptions{lcdMaximum, lcdAverage, lcdMinimum};
    const std::array<const QLabel*, 3> descriptions{nullptr, lcdAux2Desc, lcdAux3Desc};
    // Caption priority: a shown max/min caption, then a shown description (slot 0 has none), then
    // the generic "Auxiliary reading" with the slot counted from 1.
    QString caption = QStringLiteral("Auxiliary reading %1").arg(slot + 1);
    if (Shown(maxMinCaptions[slot]))
        caption = maxMinCaptions[slot]->text();
    else if (descriptions[slot] != nullptr && Shown(descriptions[slot]))
        caption = descriptions[slot]->text();
    QString text = QStringLiteral("%1 %2").arg(caption, lcdDisplayAux[slot]->text());
    const QString unit =
        (lcdAuxUnit[slot]->text() + QLatin1Char(' ') + lcdAuxUnit2[slot]->text()).trimmed();
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    // In max/min mode the row's time is added, as in "Maximum 1.234 V at 00:01:05".
    if (Shown(lcdMaxMinTime[slot]))
        text += QStringLiteral(" at %1").arg(lcdMaxMinTime[slot]->text());
    return text;
}

// The position is formatted in the current locale; the scale bounds are plain integers.
QString TfrmLCD::BarText() const {
    QString text = QStringLiteral("Bar graph %1").arg(QLocale().toString(lcdBar->Position()));
    if (!lcdBarUnit->text().isEmpty())
        text += QLatin1Char(' ') + lcdBarUnit->text();
    return text + QStringLiteral(", scale %1 to %2").arg(lcdBar->Min()).arg(lcdBar->Max());
}

QStringList TfrmLCD::LitAnnunciators() const {
    QStringList lit;
    // Labels are listed by their shown text, so lcdAuto contributes AUTO or MANUAL.
    for (const QLabel* label : {lcdRel, lcdHold, lcdAuto, lcdPeakMax, lcdPeakMin, lcdLowPass})
        if (Shown(label))
            lit << label->text();
    // Symbols have no text, so their accessible names are listed instead.
    for (const TLcdSymbol* symbol : {lcdHv, lcdBeep, lcdDiode})
        if (Shown(symbol))
            lit << symbol->accessibleName();
    return lit;
}

// Parts are joined with ". " and the whole ends with one full stop; each part other than the main
// reading is added only while its controls are shown.
QString TfrmLCD::ReadingSummary() const {
    QStringList parts{MainReadingText()};
    for (int slot = 0; slot < 3; ++slot)
        if (Shown(lcdDisplayAux[slot]))
            parts << AuxReadingText(slot);
    if (Shown(lcdBar))
        parts << BarText();
    // The compare part reads the labels, so it follows DisplayCompare: "high" or "value" from
    // lblCompHigh, and a low limit only when two limits are shown.
    if (Shown(pnlComp)) {
        QString compare = QStringLiteral("Compare %1").arg(lblCompModeVal->text());
        if (Shown(lblCompVal2))
            compare += QStringLiteral(", low %1").arg(lblCompVal2->text());
        compare +=
            QStringLiteral(", %1 %2").arg(lblCompHigh->text().toLower(), lblCompVal1->text());
        if (!lblCompResult->text().isEmpty())
            compare += QStringLiteral(", %1").arg(lblCompResult->text());
        parts << compare;
    }
    if (Shown(pnlRecord))
        parts << QStringLiteral("Recording, elapsed %1, remaining %2, %3 samples, started %4")
                     .arg(lblElapse->text(), lblRemainning->text(), lblSamples->text(),
                          lblStarttime->text());
    // Tested on the start time rather than on the flag, so the part follows what is on screen.
    if (Shown(lcdMaxminStartTime2))
        parts << QStringLiteral("Max/min started %1").arg(lcdMaxminStartTime2->text());
    const QStringList lit = LitAnnunciators();
    if (!lit.isEmpty())
        parts << QStringLiteral("Annunciators: %1").arg(lit.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(". ")) + QLatin1Char('.');
}

void TfrmLCD::UpdateSpokenTexts() {
    // Sets a name only when it changes, so unchanged texts do not raise accessibility change
    // notices on every packet.
    auto setName = [](QWidget* w, const QString& name) {
        if (w->accessibleName() != name)
            w->setAccessibleName(name);
    };
    setName(lcdDisplayMain, MainReadingText());
    // Both main displays carry the same text, so whichever is visible reads the same.
    setName(lcdDisplayMainErr, MainReadingText());
    for (int slot = 0; slot < 3; ++slot)
        setName(lcdDisplayAux[slot], AuxReadingText(slot));
    setName(lcdBar, BarText());
    // The summary of the whole display goes on the ground panel as its description.
    const QString summary = ReadingSummary();
    if (pnlLCD->accessibleDescription() != summary)
        pnlLCD->setAccessibleDescription(summary);
}

// ---------------------------------------------------------------------------
// Packet processing

void TfrmLCD::Receive(const uint8_t* Data, uint32_t Size) {
    // A null or empty buffer changes nothing, not even the spoken texts.
    if (Data == nullptr || Size == 0)
        return;
    // The current decimal separator is passed along, so decoded texts use the same separator as
    // the rest of the display.
    ql::Measurement m;
    const ql::DecodeStatus status =
        ql::DecodeMeasurement(Data, Size, m, FDecimalSeparator.toStdString());
    // Any other status drops the whole packet; the flags and readings keep their previous values.
    if (status != ql::DecodeStatus::Ok && status != ql::DecodeStatus::InvalidModeCode)
        return;

    // The flag word, bit by bit. Bar comes before MaxMin, so the bar follows a
    // change of max/min mode one packet late.
    FFlag = m.flags;
    SetAux1(m.has(ql::kFlagAux1));
    SetAux2(m.has(ql::kFlagAux2));
    SetAux3(m.has(ql::kFlagAux3));
    SetBar(m.has(ql::kFlagBar));
    SetRel(m.has(ql::kFlagRel));
    SetMaxMin(m.has(ql::kFlagMaxMin));
    SetPeak(m.has(ql::kFlagPeak));
    SetHold(m.has(ql::kFlagHold));
    SetAuto(m.has(ql::kFlagAuto));
    SetHv(m.has(ql::kFlagHv));
    SetCap_Dc(m.has(ql::kFlagCapDc));
    SetLEAD_X(m.has(ql::kFlagLeadX));
    SetCOMP(m.has(ql::kFlagComp));
    SetRecord_(m.has(ql::kFlagRecord));

    if (status == ql::DecodeStatus::InvalidModeCode) {
        // Stored without SetMeasureCode, so the bar scale and the setting window keep the last
        // valid code. Only the main display text changes; the other readings keep their previous
        // values.
        FMeasureCode = m.measureCode;
        lcdDisplayMain->setText(kNoReading);
        UpdateSpokenTexts();
        return;
    }

    // Resetting first makes the setter act on every packet: the bar scale is
    // recomputed and the setting window re-synchronised each time.
    FMeasureCode = 0;
    SetMeasureCode(m.measureCode);
    SetRange(m.range);

    // Decoding goes by max/min first, then compare, then record, then normal. The mode code and
    // range are already applied above, so DecodeBar clamps against this packet's scale.
    if (FMaxMin)
        DecodeMaxMin(m);
    else if (FCOMP)
        DecodeCompare(m);
    else if (FRecord_)
        DecodeRecord(m);
    else
        DecodeNormal(m);

    // Max/min has no display of its own: its values are shown by DisplayNormal, which hides the
    // descriptions in that mode.
    if (FCOMP)
        DisplayCompare();
    else if (FRecord_)
        DisplayRecord();
    else
        DisplayNormal();
    UpdateSpokenTexts();
}

// The overload code and the number of decimals are both taken from the reading's status byte.
void TfrmLCD::DecodeMain(const ql::Measurement& m) {
    SetMainValue(m.main.value);
    SetMainVst(m.main.status);
    SetMainOL(ql::OverloadCode(m.main.status));
    FMainDot = ql::Decimals(m.main.status);
}

// Stores the reading without touching the unit labels; each caller decides the unit.
void TfrmLCD::StoreAux(int slot, const ql::Measurement& m) {
    const ql::Reading& r = m.aux[static_cast<std::size_t>(slot)];
    FAuxValue[slot] = r.value;
    FAuxVst[slot] = r.status;
    FAuxOL[slot] = ql::OverloadCode(r.status);
    FAuxDot[slot] = ql::Decimals(r.status);
}

// The bar block is read by the packet's own Bar flag: the stored flag can lag
// one packet behind around max/min mode and must not decide what the bytes are.
void TfrmLCD::DecodeBar(const ql::Measurement& m) {
    // Without a bar block the bar keeps its last value and unit.
    if (!m.barPresent)
        return;
    // Clamped to the current range bounds and portions, so the bar never gets a value outside its
    // scale.
    const ql::BarScale scale{FRangeMin, FRangeMax, lcdBar->Portions()};
    SetBarValue(ql::ClampBarValue(m.barValue, scale));
    SetBarUnit(m.barUnit);
}

void TfrmLCD::DecodeNormal(const ql::Measurement& m) {
    DecodeMain(m);
    SetMainUnit(m.main.unit);
    for (int slot = 0; slot < 3; ++slot) {
        // A slot missing from the packet keeps its previous value, status and unit.
        if (!m.auxPresent[static_cast<std::size_t>(slot)])
            continue;
        StoreAux(slot, m);
        SetAuxUnit(slot, m.aux[static_cast<std::size_t>(slot)].unit);
    }
    DecodeBar(m);
}

void TfrmLCD::DecodeMaxMin(const ql::Measurement& m) {
    DecodeMain(m);
    for (int slot = 0; slot < 3; ++slot) {
        // All three slots are read whether or not the packet marks them present, and each gets its
        // time.
        StoreAux(slot, m);
        SetMaxMinAuxTime(slot, m.maxMinTimes[static_cast<std::size_t>(slot)]);
    }
    // One unit is shared by the main reading and all three auxiliary rows.
    SetMaxMinUnit(m.maxMinUnit);
    FMaxminStartTime = m.maxMinStartTime;
    lcdMaxminStartTime2->setText(QString::fromStdString(ql::PackedTimeText(FMaxminStartTime)));
}

// Only the main reading, the bar and the compare block are read; the auxiliary readings keep their
// previous values, hidden under the compare panel.
void TfrmLCD::DecodeCompare(const ql::Measurement& m) {
    DecodeMain(m);
    SetMainUnit(m.main.unit);
    DecodeBar(m);
    FCOMPMode = m.compare.mode;
    FCOMPResult = m.compare.result;
    FCOMPDot = m.compare.decimals;
    FCOMPValue1 = m.compare.value1;
    FCOMPValue2 = m.compare.value2;
}

// Neither the bar nor the auxiliary readings are read in record mode.
void TfrmLCD::DecodeRecord(const ql::Measurement& m) {
    DecodeMain(m);
    SetMainUnit(m.main.unit);
    FRecordElapse = m.record.elapsed;
    FRecordRemainning = m.record.remaining;
    FRecordSamples = m.record.samples;
    FRecordStartTime = m.record.startTime;
}

// ---------------------------------------------------------------------------
// Displays

QString TfrmLCD::ReadingText(float value, std::uint8_t status) const {
    // Formats from the stored value and status, with the current decimal separator.
    return QString::fromStdString(ql::ReadingText(value, status, FDecimalSeparator.toStdString()));
}

void TfrmLCD::DisplayNormal() {
    lcdDisplayMain->setVisible(!FLEAD_X);
    lcdDisplayMainErr->setVisible(FLEAD_X);
    // A lead error takes precedence over FCap_Dc, and FCap_Dc blanks the main display rather than
    // showing a number.
    if (FLEAD_X)
        lcdDisplayMainErr->setText(QStringLiteral("Lead Error!"));
    else if (FCap_Dc)
        lcdDisplayMain->setText({});
    else
        lcdDisplayMain->setText(ReadingText(FMainValue, FMainVst));

    // Slots whose flag is off keep their old text while hidden.
    for (int slot = 0; slot < 3; ++slot)
        if (FAux[slot])
            lcdDisplayAux[slot]->setText(ReadingText(FAuxValue[slot], FAuxVst[slot]));

    if (FMaxMin) {
        lcdAux2Desc->hide();
        lcdAux3Desc->hide();
    } else {
        ShowDescriptions();
    }
    ShowModeSymbols();
}

// The description labels of the auxiliary readings by the whole mode code.
// Codes without a row keep the relative-mode captions, or hide both.
void TfrmLCD::ShowDescriptions() {
    // The first description is always shown; an empty second text hides the second label instead
    // of showing it blank.
    auto show = [this](const QString& aux2, const QString& aux3) {
        lcdAux2Desc->setText(aux2);
        lcdAux2Desc->show();
        if (aux3.isEmpty()) {
            lcdAux3Desc->hide();
        } else {
            lcdAux3Desc->setText(aux3);
            lcdAux3Desc->show();
        }
    };
    // Matches whole mode codes, so a code differing only in its last digit does not get these
    // captions.
    switch (FMeasureCode) {
    case 0x1120:
    case 0x2120:
    case 0x9220:
    case 0xA220:
    case 0xB220:
        show(QStringLiteral("Frequency"), QStringLiteral("Period"));
        break;
    case 0x1150:
        show(QStringLiteral("Voltage"), {});
        break;
    case 0x1160:
        show(QStringLiteral("Voltage"), QStringLiteral("Reference"));
        break;
    case 0x2140:
    case 0x3130:
    case 0x9130:
    case 0xA130:
    case 0xB130:
        show(QStringLiteral("AC"), QStringLiteral("DC"));
        break;
    case 0x8110:
    case 0x8210:
        show(QStringLiteral("T2"), {});
        break;
    case 0x8120:
    case 0x8220:
        show(QStringLiteral("T1"), {});
        break;
    case 0x8130:
    case 0x8140:
    case 0x8230:
    case 0x8240:
        show(QStringLiteral("T1"), QStringLiteral("T2"));
        break;
    default:
        // In relative mode the Reference and Measurement captions that SetRel put up stay.
        if (!FRel) {
            lcdAux2Desc->hide();
            lcdAux3Desc->hide();
        }
        break;
    }
}

void TfrmLCD::ShowModeSymbols() {
    // The mask ignores the last hex digit, so every code from 0x1140 to 0x114F lights the low-pass
    // label; beeper and diode need an exact match.
    lcdLowPass->setVisible((FMeasureCode & 0xFFF0) == 0x1140);
    lcdBeep->setVisible(FMeasureCode == 0x5210);
    lcdDiode->setVisible(FMeasureCode == 0x6110);
}

// Main text, description labels and mode symbols of the compare and record
// displays. Their panels cover the auxiliary area, and the main reading is
// always shown in the main display there ("LeadErr" on a lead error), so the
// error edit of the normal display is put away.
void TfrmLCD::ShowMainTextForPanels() {
    // Called while a panel covers the auxiliary area, so the main display must be the visible one.
    lcdDisplayMain->show();
    lcdDisplayMainErr->hide();
    if (FLEAD_X)
        lcdDisplayMain->setText(QStringLiteral("LeadErr"));
    else if (FCap_Dc)
        lcdDisplayMain->setText({});
    else
        lcdDisplayMain->setText(ReadingText(FMainValue, FMainVst));

    // Only the function part of the mode code decides here.
    const std::uint16_t function = ql::FunctionCode(FMeasureCode);
    if (function == kCelsius || function == kFahrenheit) {
        ShowDescriptions();
    } else {
        // Otherwise the third description is always hidden, and the second stays only in relative
        // mode.
        if (!FRel)
            lcdAux2Desc->hide();
        lcdAux3Desc->hide();
    }
    ShowModeSymbols();
}

void TfrmLCD::DisplayCompare() {
    ShowMainTextForPanels();
    lblCompModeVal->setText(FromUtf8(std::string(ql::CompareModeText(FCOMPMode))));
    // 0 is a pass, 1 a fail; any other result clears the text and sets it back to black.
    switch (FCOMPResult) {
    case 0:
        SetTextColor(lblCompResult, kPassColor);
        lblCompResult->setText(QStringLiteral("PASS"));
        break;
    case 1:
        SetTextColor(lblCompResult, kFailColor);
        lblCompResult->setText(QStringLiteral("FAIL"));
        break;
    default:
        SetTextColor(lblCompResult, Qt::black);
        lblCompResult->setText({});
        break;
    }
    const std::string separator = FDecimalSeparator.toStdString();
    lblCompVal1->setText(
        QString::fromStdString(ql::CompareLimitText(FCOMPValue1, FCOMPDot, separator)));
    // With a single limit, the low row is hidden and lblCompVal2 keeps its old text; the one limit
    // is captioned Value.
    const bool twoLimits = ql::CompareHasTwoLimits(FCOMPMode);
    lblCompVal2->setVisible(twoLimits);
    lblCompLow->setVisible(twoLimits);
    if (!twoLimits) {
        lblCompHigh->setText(QStringLiteral("Value"));
        return;
    }
    lblCompVal2->setText(
        QString::fromStdString(ql::CompareLimitText(FCOMPValue2, FCOMPDot, separator)));
    lblCompHigh->setText(QStringLiteral("High"));
}

// The two durations are shown as hours, minutes and seconds, the sample count as a plain number,
// and the start time from its packed form.
void TfrmLCD::DisplayRecord() {
    ShowMainTextForPanels();
    lblElapse->setText(QString::fromStdString(ql::HmsText(FRecordElapse)));
    lblRemainning->setText(QString::fromStdString(ql::HmsText(FRecordRemainning)));
    lblSamples->setText(QString::number(FRecordSamples));
    lblStarttime->setText(QString::fromStdString(ql::PackedTimeText(FRecordStartTime)));
}

// ---------------------------------------------------------------------------
// Property setters

void TfrmLCD::SetAux(int slot, bool value) {
    // Unchanged values return early, so visibility is only touched on a change.
    if (FAux[slot] == value)
        return;
    FAux[slot] = value;
    lcdDisplayAux[slot]->setVisible(value);
    lcdAuxUnit[slot]->setVisible(value);
    lcdAuxUnit2[slot]->setVisible(value);
}

void TfrmLCD::SetBar(bool value) {
    // In max/min mode the bar and its unit are forced hidden and FBar keeps its previous value;
    // the bar reappears only when a later packet calls SetBar with max/min off.
    if (FMaxMin) {
        lcdBar->hide();
        lcdBarUnit->hide();
        return;
    }
    FBar = value;
    lcdBar->setVisible(value);
    lcdBarUnit->setVisible(value);
}

// Unchanged values return early, so the setting window is only told of a change.
void TfrmLCD::SetRel(bool value) {
    if (FRel == value)
        return;
    FRel = value;
    lcdRel->setVisible(value);
    lcdAux2Desc->setVisible(value);
    lcdAux3Desc->setVisible(value);
    // Turning relative mode on sets the captions; turning it off hides them but leaves their
    // texts.
    if (value) {
        lcdAux2Desc->setText(QStringLiteral("Reference"));
        lcdAux3Desc->setText(QStringLiteral("Measurement"));
    }
    // With no setting window, only the display changes.
    if (FSetting == nullptr)
        return;
    FSetting->SetRel(value);
    // The text sent as the reference is what the main display shows at this moment; in Receive
    // that is still the previous packet's reading, since flags are applied before displaying.
    if (value && FSetting->GetCurrRelObj() != nullptr)
        FSetting->SetRelValue(lcdDisplayMain->text());
}

// Shows or hides the three times, the three captions and the start time together.
void TfrmLCD::SetMaxMin(bool value) {
    if (FMaxMin == value)
        return;
    FMaxMin = value;
    for (QLabel* label : {lcdMaxMinTime[0], lcdMaxMinTime[1], lcdMaxMinTime[2], lcdMaximum,
                          lcdAverage, lcdMinimum, lcdMaxminStartTime, lcdMaxminStartTime2})
        label->setVisible(value);
    if (FSetting == nullptr)
        return;
    FSetting->SetMaxMin(value);
    // Turning max/min on shows the setting window's max/min page.
    if (value) {
        FSetting->ShowMaxMinPage();
    } else {
        // Turning it off sends the current mode code and range, with the auto-ranging state, to
        // the setting window again.
        FSetting->ChangeMeasureCode(FMeasureCode);
        FSetting->ChangeRange(FRange, FAuto);
    }
}

// Both peak labels follow the one flag.
void TfrmLCD::SetPeak(bool value) {
    if (FPeak == value)
        return;
    FPeak = value;
    lcdPeakMax->setVisible(value);
    lcdPeakMin->setVisible(value);
}

void TfrmLCD::SetHold(bool value) {
    if (FHold == value)
        return;
    FHold = value;
    lcdHold->setVisible(value);
}

// Unchanged values return early, so the setting window only gets the range when auto-ranging
// changes.
void TfrmLCD::SetAuto(bool value) {
    if (FAuto == value)
        return;
    FAuto = value;
    // lcdAuto is right-aligned, so the longer MANUAL grows leftwards from the same right end.
    lcdAuto->setText(value ? QStringLiteral("AUTO") : QStringLiteral("MANUAL"));
    // The range is sent with the new state, since the setting window takes both together.
    if (FSetting != nullptr)
        FSetting->ChangeRange(FRange, FAuto);
}

void TfrmLCD::SetHv(bool value) {
    if (FHv == value)
        return;
    FHv = value;
    lcdHv->setVisible(value);
}

// No guard and no widget change: the display paths read this flag each time they write the main
// text.
void TfrmLCD::SetCap_Dc(bool value) {
    FCap_Dc = value;
}

// As with FCap_Dc, DisplayNormal and ShowMainTextForPanels act on it.
void TfrmLCD::SetLEAD_X(bool value) {
    FLEAD_X = value;
}

// The panel's filled background hides the auxiliary readings under it while it is shown.
void TfrmLCD::SetCOMP(bool value) {
    if (FCOMP == value)
        return;
    FCOMP = value;
    pnlComp->setVisible(value);
}

// The record panel is drawn over the compare panel where they overlap.
void TfrmLCD::SetRecord_(bool value) {
    if (FRecord_ == value)
        return;
    FRecord_ = value;
    pnlRecord->setVisible(value);
}

// Unchanged codes return early; Receive resets FMeasureCode to 0 first so that this runs for every
// valid packet.
void TfrmLCD::SetMeasureCode(std::uint16_t value) {
    if (FMeasureCode == value)
        return;
    FMeasureCode = value;
    UpdateBarScale();
    if (FSetting == nullptr)
        return;
    FSetting->ChangeMeasureCode(FMeasureCode);
    FSetting->SetRel(FRel);
    // The page just shown has a range box of its own; without this it would keep
    // its old selection until the range or the auto-ranging state changes.
    FSetting->ChangeRange(FRange, FAuto);
}

// A new range rescales the bar before the setting window is told.
void TfrmLCD::SetRange(std::uint8_t value) {
    if (FRange == value)
        return;
    FRange = value;
    UpdateBarScale();
    if (FSetting != nullptr)
        FSetting->ChangeRange(FRange, FAuto);
}

// Stored for DecodeBar's clamping and passed to the bar as its minimum.
void TfrmLCD::SetRangeMin(std::int32_t value) {
    FRangeMin = value;
    lcdBar->SetMin(value);
}

// Stored for DecodeBar's clamping and passed to the bar as its maximum.
void TfrmLCD::SetRangeMax(std::int32_t value) {
    FRangeMax = value;
    lcdBar->SetMax(value);
}

// The scale follows the mode code and range. The bounds are set in the order
// that never hands the bar a maximum below its minimum.
void TfrmLCD::UpdateBarScale() {
    // The current bounds and portions are passed in, and NextBarScale returns the scale for this
    // code and range.
    const ql::BarScale next =
        ql::NextBarScale(FMeasureCode, FRange, {FRangeMin, FRangeMax, lcdBar->Portions()});
    // If the new maximum is not below the bar's present minimum, the maximum goes first: from
    // −6..6 to 10..20 the bar passes through −6..20. Otherwise the minimum goes first: from 0..10
    // to −30..−20 it passes through −30..10.
    if (next.max >= lcdBar->Min()) {
        SetRangeMax(next.max);
        SetRangeMin(next.min);
    } else {
        SetRangeMin(next.min);
        SetRangeMax(next.max);
    }
    // Portions are set after both bounds.
    lcdBar->SetPortions(next.portions);
}

// Exact float comparison: an unchanged value leaves the bar alone.
void TfrmLCD::SetBarValue(float value) {
    if (value == FBarValue)
        return;
    FBarValue = value;
    lcdBar->SetPosition(value);
}

// Splits a unit text into the main unit and the small suffix beside it; an empty text clears both
// labels.
void TfrmLCD::ShowUnit(QLabel* unit, QLabel* suffix, const std::string& text) {
    const ql::UnitLabels labels = ql::SplitUnitLabels(text);
    unit->setText(FromUtf8(labels.unit));
    suffix->setText(FromUtf8(labels.suffix));
}

// The unit text is stored as well as shown.
void TfrmLCD::SetMainUnit(const std::string& value) {
    FMainUnit = value;
    ShowUnit(lcdMainUnit, lcdMainUnit2, value);
}

// slot is 0 to 2; only the slot's own unit labels change.
void TfrmLCD::SetAuxUnit(int slot, const std::string& value) {
    FAuxUnit[slot] = value;
    ShowUnit(lcdAuxUnit[slot], lcdAuxUnit2[slot], value);
}

// The raw unit is compared before it is converted, so an unchanged unit skips the conversion.
void TfrmLCD::SetBarUnit(const std::string& value) {
    if (value == FBarUnit)
        return;
    FBarUnit = value;
    lcdBarUnit->setText(FromUtf8(ql::DisplayUnit(value)));
}

// The same unit goes on the main reading and on all three auxiliary rows.
void TfrmLCD::SetMaxMinUnit(const std::string& value) {
    FMaxMinUnit = value;
    ShowUnit(lcdMainUnit, lcdMainUnit2, value);
    for (int slot = 0; slot < 3; ++slot)
        ShowUnit(lcdAuxUnit[slot], lcdAuxUnit2[slot], value);
}

// The raw time is stored and shown as hours, minutes and seconds.
void TfrmLCD::SetMaxMinAuxTime(int slot, std::uint32_t value) {
    FMaxMinAuxTime[slot] = value;
    lcdMaxMinTime[slot]->setText(QString::fromStdString(ql::HmsText(value)));
}
