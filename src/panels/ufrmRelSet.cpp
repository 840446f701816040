/*
 * Builds the relative-mode dialog, a check box that enables a reference value box, plus the free
 * functions that feed it. RunRelDialog presets both controls from the LCD panel's state and runs
 * the dialog through the setting dialogs. It then parses the typed text with the same decimal
 * separator the filter allows and clamps the value inside the bar's range. Cancelling, or an entry
 * that does not parse, gives no choice.
 */
#include "ufrmRelSet.h"

#include "Measurement.h"
#include "SettingSeams.h"
#include "uQL200.h"
#include "ufrmLCD.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

TRelValueFilter::TRelValueFilter(QChar decimalSeparator, QObject* parent)
    : QValidator(parent), FDot(decimalSeparator) {}

QValidator::State TRelValueFilter::validate(QString& input, int&) const {
    // The filter checks characters only and returns Acceptable for any mix of ASCII digits, '-'
    // and the separator; whether they form a number is left to ParseRelValue.
    for (const QChar c : input) {
        if (c.unicode() > 255)
            return Invalid;
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != FDot)
            return Invalid;
    }
    return Acceptable;
}

QChar RelDecimalSeparator(const TCommander* commander) {
    const QString dot = commander != nullptr ? commander->Dot() : QLocale().decimalPoint();
    // Only the first character of the separator is used; an empty one falls back to '.'.
    return dot.isEmpty() ? QLatin1Char('.') : dot.front();
}

QString RelPresetText(const TfrmLCD& lcd, QChar decimalSeparator) {
    double value = 0.0;
    // With LEAD_X set the preset is 0; main status 1 presets the range's upper bound and 2 its
    // negative, and any status other than 0, 1 or 2 also gives 0.
    if (!lcd.LEAD_X()) {
        switch (lcd.MainOL()) {
        case 0:
            value = lcd.MainValue();
            break;
        case 1:
            value = lcd.RangeMax();
            break;
        case 2:
            value = -static_cast<double>(lcd.RangeMax());
            break;
        default:
            break;
        }
    }
    const std::string sep = QString(decimalSeparator).toStdString();
    return QString::fromStdString(ql::FormatFixed(value, lcd.MainDot(), sep));
}

std::optional<float> ParseRelValue(const QString& text, QChar decimalSeparator) {
    // Only what the filter lets through is a number here: an optional sign,
    // digits and at most one separator.
    QString plain = text;
    plain.replace(decimalSeparator, QLatin1Char('.'));
    // This accepts forms such as "-12", "3." and ".5"; a lone "-" or ".", or a second separator,
    // is refused.
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!number.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    const float value = QLocale::c().toFloat(plain, &ok);
    // A number too large for a float is refused rather than passed on as infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

float ClampRelValue(float value, std::int32_t rangeMin, std::int32_t rangeMax) {
    // Keeps the value strictly inside the range, one unit in from each bound: with range -6..6, 10
    // becomes 5 and -6 becomes -5.
    if (value <= static_cast<float>(rangeMin))
        value = static_cast<float>(rangeMin) + 1.0f;
    if (value >= static_cast<float>(rangeMax))
        value = static_cast<float>(rangeMax) - 1.0f;
    return value;
}

TfrmRelSet::TfrmRelSet(TCommander* Commander, QWidget* AOwner)
    : QDialog(AOwner), FCommander(Commander) {
    setObjectName(QStringLiteral("frmRelSet"));
    setWindowTitle(QStringLiteral("Rel Setting"));
    setFixedSize(300, 89);
    setModal(true);

    chkEnable = new QCheckBox(QStringLiteral("Enable"), this);
    chkEnable->setObjectName(QStringLiteral("chkEnable"));
    chkEnable->setAccessibleName(QStringLiteral("Relative mode enabled"));
    chkEnable->setGeometry(12, 24, 72, 17);

    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setAccessibleName(QStringLiteral("Reference value"));
    edtValue->setAlignment(Qt::AlignRight);
    edtValue->setGeometry(88, 22, 110, 21);
    edtValue->setValidator(new TRelValueFilter(RelDecimalSeparator(FCommander), edtValue));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("OK"));
    btnOK->setGeometry(217, 20, 75, 25);
    btnOK->setDefault(true);

    connect(chkEnable, &QCheckBox::toggled, this, &TfrmRelSet::chkEnableClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Runs once so the value box starts disabled, matching the unchecked box.
    chkEnableClick();
}

void TfrmRelSet::chkEnableClick() {
    edtValue->setEnabled(chkEnable->isChecked());
}

std::optional<TRelChoice> RunRelDialog(TCommander* commander, const TfrmLCD& lcd,
                                       TSettingDialogs& dialogs, QWidget* owner) {
    TfrmRelSet dialog(commander, owner);
    const QChar dot = RelDecimalSeparator(commander);
    dialog.chkEnable->setChecked(lcd.Rel());
    // setChecked fires toggled only when the state changes, so this explicit call keeps the value
    // box in step either way.
    dialog.chkEnableClick();
    dialog.edtValue->setText(RelPresetText(lcd, dot));
    if (dialogs.Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    const std::optional<float> typed = ParseRelValue(dialog.edtValue->text(), dot);
    if (!typed)
        return std::nullopt;
    return TRelChoice{dialog.chkEnable->isChecked(),
                      ClampRelValue(*typed, lcd.RangeMin(), lcd.RangeMax())};
}
