#pragma once

// The LCD panel: the tool window that mirrors the meter's display. It decodes
// every live measurement packet (through the protocol codecs), keeps the meter's
// state in its fields and shows the main reading, up to three auxiliary
// readings, the bar graph, units and annunciators, with alternative panels for
// the max/min, compare and record modes. It keeps the setting window in step
// with the meter and sends nothing itself.
//
// Every property setter stores its field and updates the controls at once, the
// way the packet decoding uses them; the decoding writes the state only through
// them. The panel keeps the absolute geometry of a meter's display.

#include "uDockForm.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class TCProgressBar;
class TLcdDisplay;
class TLcdSymbol;
class TfrmSetting;

namespace ql {
struct Measurement;
}

class TfrmLCD : public TDockableForm {
    Q_OBJECT
public:
    explicit TfrmLCD(QWidget* owner = nullptr);

    // One live measurement packet: Data[0] is the packet code (2), Size the
    // frame's length field (code, payload and the two checksum bytes). A packet
    // of another code, or shorter than the layout its flags select, is refused
    // whole and changes nothing.
    void Receive(const uint8_t* Data, uint32_t Size) override;

    // The setting window kept in step with the meter; nullptr while it does not
    // exist (the calls into it are then skipped). Held weakly.
    void SetSettingWindow(TfrmSetting* setting);
    TfrmSetting* SettingWindow() const;

    // Decimal separator of the reading texts; the user locale's by default.
    QString DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(const QString& separator) { FDecimalSeparator = separator; }

    // --- Flags of the last packet
    std::uint16_t Flag() const { return FFlag; }
    bool Aux1() const { return FAux[0]; }
    bool Aux2() const { return FAux[1]; }
    bool Aux3() const { return FAux[2]; }
    void SetAux1(bool value) { SetAux(0, value); }
    void SetAux2(bool value) { SetAux(1, value); }
    void SetAux3(bool value) { SetAux(2, value); }
    bool Bar() const { return FBar; }
    void SetBar(bool value);
    bool Rel() const { return FRel; }
    void SetRel(bool value);
    bool MaxMin() const { return FMaxMin; }
    void SetMaxMin(bool value);
    bool Peak() const { return FPeak; }
    void SetPeak(bool value);
    bool Hold() const { return FHold; }
    void SetHold(bool value);
    bool Auto() const { return FAuto; }
    void SetAuto(bool value);
    bool Hv() const { return FHv; }
    void SetHv(bool value);
    bool Cap_Dc() const { return FCap_Dc; }
    void SetCap_Dc(bool value);
    bool LEAD_X() const { return FLEAD_X; }
    void SetLEAD_X(bool value);
    bool COMP() const { return FCOMP; }
    void SetCOMP(bool value);
    bool Record_() const { return FRecord_; }
    void SetRecord_(bool value);

    // --- Mode, range and bar scale
    std::uint16_t MeasureCode() const { return FMeasureCode; }
    void SetMeasureCode(std::uint16_t value);
    std::uint8_t Range() const { return FRange; }
    void SetRange(std::uint8_t value);
    // Bar scale bounds; they also set the bar's Min and Max. The caller keeps
    // the pair ordered (the bar refuses a maximum below its minimum).
    std::int32_t RangeMin() const { return FRangeMin; }
    void SetRangeMin(std::int32_t value);
    std::int32_t RangeMax() const { return FRangeMax; }
    void SetRangeMax(std::int32_t value);
    float BarValue() const { return FBarValue; }
    void SetBarValue(float value);

    // --- Main reading
    float MainValue() const { return FMainValue; }
    void SetMainValue(float value) { FMainValue = value; }
    std::uint8_t MainVst() const { return FMainVst; }
    void SetMainVst(std::uint8_t value) { FMainVst = value; }
    std::uint8_t MainOL() const { return FMainOL; }
    void SetMainOL(std::uint8_t value) { FMainOL = value; }
    std::uint8_t MainDot() const { return FMainDot; }
    void SetMainDot(std::uint8_t value) { FMainDot = value; }

    // --- Auxiliary readings, slot 0..2 (in max/min mode: maximum, average, minimum)
    float AuxValue(int slot) const { return FAuxValue.at(slot); }
    std::uint8_t AuxVst(int slot) const { return FAuxVst.at(slot); }
    std::uint8_t AuxOL(int slot) const { return FAuxOL.at(slot); }
    std::uint8_t AuxDot(int slot) const { return FAuxDot.at(slot); }

    // --- Unit texts as received (8-bit; "~" ohm, "`" degree, "ac+dc" suffix)
    std::string MainUnit() const { return FMainUnit; }
    void SetMainUnit(const std::string& value);
    std::string Aux1Unit() const { return FAuxUnit[0]; }
    std::string Aux2Unit() const { return FAuxUnit[1]; }
    std::string Aux3Unit() const { return FAuxUnit[2]; }
    void SetAux1Unit(const std::string& value) { SetAuxUnit(0, value); }
    void SetAux2Unit(const std::string& value) { SetAuxUnit(1, value); }
    void SetAux3Unit(const std::string& value) { SetAuxUnit(2, value); }
    std::string BarUnit() const { return FBarUnit; }
    void SetBarUnit(const std::string& value);
    std::string MaxMinUnit() const { return FMaxMinUnit; }
    void SetMaxMinUnit(const std::string& value);

    // --- Max/min mode
    std::uint32_t MaxMinAux1Time() const { return FMaxMinAuxTime[0]; }
    std::uint32_t MaxMinAux2Time() const { return FMaxMinAuxTime[1]; }
    std::uint32_t MaxMinAux3Time() const { return FMaxMinAuxTime[2]; }
    void SetMaxMinAux1Time(std::uint32_t value) { SetMaxMinAuxTime(0, value); }
    void SetMaxMinAux2Time(std::uint32_t value) { SetMaxMinAuxTime(1, value); }
    void SetMaxMinAux3Time(std::uint32_t value) { SetMaxMinAuxTime(2, value); }
    std::uint32_t MaxminStartTime() const { return FMaxminStartTime; }

    // --- Compare and record modes
    std::uint8_t COMPMode() const { return FCOMPMode; }
    std::uint8_t COMPResult() const { return FCOMPResult; }
    std::uint8_t COMPDot() const { return FCOMPDot; }
    float COMPValue1() const { return FCOMPValue1; }
    float COMPValue2() const { return FCOMPValue2; }
    std::uint32_t RecordElapse() const { return FRecordElapse; }
    std::uint32_t RecordRemainning() const { return FRecordRemainning; }
    std::uint32_t RecordSamples() const { return FRecordSamples; }
    std::uint32_t RecordStartTime() const { return FRecordStartTime; }

    // Text of the main display as shown now.
    QString MainDisplayText() const;

    // Back to the display of a panel that has seen no packet yet, so that the
    // last reading does not stay on show once the meter is gone. The setting
    // window is left as it is: the meter keeps its function and range.
    void ShowDisconnected();

    // What the panel shows, as a screen reader reads it: the main reading
    // with its unit and mode, the auxiliary readings with their captions, the
    // compare or record panel, and the lit annunciators. Also the accessible
    // description of the display.
    QString ReadingSummary() const;

    QSize sizeHint() const override { return {363, 255}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void ApplyInitialState();
    void RememberLayout();
    void ScaleGlass(double scale);
    // Keeps the accessible names of the displays and the bar, and the
    // display's description, in step with what is shown.
    void UpdateSpokenTexts();
    QString MainReadingText() const;
    QString AuxReadingText(int slot) const;
    QString BarText() const;
    QStringList LitAnnunciators() const;
    bool Shown(const QWidget* control) const;

    void SetAux(int slot, bool value);
    void SetAuxUnit(int slot, const std::string& value);
    void SetMaxMinAuxTime(int slot, std::uint32_t value);
    void ShowUnit(QLabel* unit, QLabel* suffix, const std::string& text);
    void UpdateBarScale();

    // Decoding, one per layout; the header fields come first in each.
    void DecodeMain(const ql::Measurement& m);
    void DecodeNormal(const ql::Measurement& m);
    void DecodeMaxMin(const ql::Measurement& m);
    void DecodeCompare(const ql::Measurement& m);
    void DecodeRecord(const ql::Measurement& m);
    void DecodeBar(const ql::Measurement& m);
    void StoreAux(int slot, const ql::Measurement& m);

    // Displays.
    void DisplayNormal();
    void DisplayCompare();
    void DisplayRecord();
    void ShowMainTextForPanels();
    void ShowModeSymbols();
    void ShowDescriptions();
    QString ReadingText(float value, std::uint8_t status) const;

    QPointer<TfrmSetting> FSetting;
    QString FDecimalSeparator;

    // Meter state.
    std::array<bool, 3> FAux{};
    std::uint16_t FFlag = 0;
    float FMainValue = 0;
    bool FBar = false;
    bool FRel = false;
    bool FMaxMin = false;
    bool FPeak = false;
    bool FHold = false;
    bool FAuto = false;
    bool FHv = false;
    bool FCap_Dc = false;
    bool FLEAD_X = false;
    std::uint16_t FMeasureCode = 0;
    std::uint8_t FRange = 0;
    std::uint8_t FMainVst = 0;
    std::uint8_t FMainOL = 0;
    std::uint8_t FMainDot = 0;
    std::string FMainUnit;
    std::array<std::uint8_t, 3> FAuxDot{};
    std::array<std::uint8_t, 3> FAuxVst{};
    std::array<float, 3> FAuxValue{};
    std::array<std::string, 3> FAuxUnit;
    std::array<std::uint8_t, 3> FAuxOL{};
    std::string FBarUnit;
    float FBarValue = 0;
    // The scale starts as the bar's own (-6 .. 6), so a first packet with a
    // range the table does not list keeps a usable scale.
    std::int32_t FRangeMin = -6;
    std::int32_t FRangeMax = 6;
    std::array<std::uint32_t, 3> FMaxMinAuxTime{};
    std::string FMaxMinUnit;
    std::uint32_t FMaxminStartTime = 0;
    bool FCOMP = false;
    bool FRecord_ = false;
    std::uint8_t FCOMPMode = 0;
    std::uint8_t FCOMPResult = 0;
    std::uint8_t FCOMPDot = 0;
    float FCOMPValue1 = 0;
    float FCOMPValue2 = 0;
    std::uint32_t FRecordElapse = 0;
    std::uint32_t FRecordRemainning = 0;
    std::uint32_t FRecordSamples = 0;
    std::uint32_t FRecordStartTime = 0;

    // Controls (named as the objects they are, so tests can find them).
    QFrame* pnlLCD = nullptr;
    QWidget* pnlGlass = nullptr; // holds every control below at its fixed place

    // Every control's place and text size at scale 1; the glass is drawn at
    // the scale that fits its window.
    struct LaidOut {
        QPointer<QWidget> control;
        QRect geometry;
        int pixelSize;
    };
    std::vector<LaidOut> FLayout;
    double FScale = 1.0;
    TLcdDisplay* lcdDisplayMain = nullptr;
    TLcdDisplay* lcdDisplayMainErr = nullptr;
    std::array<TLcdDisplay*, 3> lcdDisplayAux{};
    QLabel* lcdMainUnit = nullptr;
    QLabel* lcdMainUnit2 = nullptr;
    std::array<QLabel*, 3> lcdAuxUnit{};
    std::array<QLabel*, 3> lcdAuxUnit2{};
    QLabel* lcdAux2Desc = nullptr;
    QLabel* lcdAux3Desc = nullptr;
    TCProgressBar* lcdBar = nullptr;
    QLabel* lcdBarUnit = nullptr;
    QLabel* lcdHold = nullptr;
    QLabel* lcdAuto = nullptr;
    QLabel* lcdRel = nullptr;
    TLcdSymbol* lcdHv = nullptr;
    QLabel* lcdPeakMax = nullptr;
    QLabel* lcdPeakMin = nullptr;
    QLabel* lcdLowPass = nullptr;
    TLcdSymbol* lcdBeep = nullptr;
    TLcdSymbol* lcdDiode = nullptr;
    QLabel* lcdMaximum = nullptr;
    QLabel* lcdAverage = nullptr;
    QLabel* lcdMinimum = nullptr;
    std::array<QLabel*, 3> lcdMaxMinTime{};
    QLabel* lcdMaxminStartTime = nullptr;
    QLabel* lcdMaxminStartTime2 = nullptr;
    QFrame* pnlComp = nullptr;
    QLabel* lblCompMode = nullptr;
    QLabel* lblCompModeVal = nullptr;
    QLabel* lblCompLow = nullptr;
    QLabel* lblCompVal2 = nullptr;
    QLabel* lblCompHigh = nullptr;
    QLabel* lblCompVal1 = nullptr;
    QLabel* lblCompResult = nullptr;
    QFrame* pnlRecord = nullptr;
    QLabel* lblElapse = nullptr;
    QLabel* lblRemainning = nullptr;
    QLabel* lblSamples = nullptr;
    QLabel* lblStarttime = nullptr;
};
