#pragma once

// The relative-value dialog: relative mode on or off and the reference value,
// preset from the meter's state as the LCD panel holds it. The setting
// window's "Rel" action runs it and sends the command (RunRelDialog).
//
// Typing, the preset and the parsing all use the one decimal separator of the
// protocol object (its `Dot`), so a separator the user may type always parses.

#include <QDialog>
#include <QValidator>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TCommander;
class TfrmLCD;
class TSettingDialogs;

// Accepts text made of the digits, "-" and the decimal separator only: a
// character outside them (also one above code 255) is not taken, whether typed
// or pasted. The filter of every relative-value box.
class TRelValueFilter : public QValidator {
    Q_OBJECT
public:
    TRelValueFilter(QChar decimalSeparator, QObject* parent);
    State validate(QString& input, int& pos) const override;
    QChar DecimalSeparator() const { return FDot; }

private:
    QChar FDot;
};

// The decimal separator of relative values: the first character of the
// protocol object's `Dot`, or the user locale's without one.
QChar RelDecimalSeparator(const TCommander* commander);

// The preset of the value box: 0 with a lead error; else by the main
// reading's overload code the reading, the scale's maximum ("OL"), its
// negative ("-OL"), or 0; always with the main reading's decimals.
QString RelPresetText(const TfrmLCD& lcd, QChar decimalSeparator);

// Typed text as a number; nothing for text that is not one ("", "-", "1-2").
std::optional<float> ParseRelValue(const QString& text, QChar decimalSeparator);

// Keeps a reference strictly inside the bar scale, one unit from each end:
// at or below the minimum it becomes minimum + 1, then at or above the
// maximum it becomes maximum - 1.
float ClampRelValue(float value, std::int32_t rangeMin, std::int32_t rangeMax);

class TfrmRelSet : public QDialog {
    Q_OBJECT
public:
    TfrmRelSet(TCommander* Commander, QWidget* AOwner);

    QCheckBox* chkEnable = nullptr;
    QLineEdit* edtValue = nullptr;
    QPushButton* btnOK = nullptr;

    // Enables the value box exactly when relative mode is checked.
    void chkEnableClick();

private:
    TCommander* FCommander = nullptr;
};

// What the relative command carries.
struct TRelChoice {
    bool Enable = false;
    float RelValue = 0.0f;
};

// The dialog of the "Rel" action: presets it from the LCD panel and runs it
// through `dialogs`. When it is confirmed with a number, the choice with the
// value clamped into the bar scale; nothing when it was closed otherwise or
// the text is not a number.
std::optional<TRelChoice> RunRelDialog(TCommander* commander, const TfrmLCD& lcd,
                                       TSettingDialogs& dialogs, QWidget* owner);
