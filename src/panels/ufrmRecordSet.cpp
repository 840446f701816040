/*
 * Builds the record set-up dialog and its number boxes, each paired with a TUpDown that reads and
 * writes the box's text rather than holding a value of its own. Each box's textChanged runs its
 * entry rules, which cap the number, carry a full unit into the next larger box and keep the
 * interval and duration above zero. A box that those rules rewrite fires its own rules again
 * before the first call goes on. Interval and Duration read the clamped positions, and Start
 * accepts the dialog only once the name is not blank.
 */
#include "ufrmRecordSet.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <algorithm>

namespace {

// The number typed in a box; 0 when it is empty.
qint64 Typed(const QLineEdit* edit) {
    // toLongLong gives 0 for any text that is not a number, and the box's validator lets in digits
    // only.
    return edit->text().toLongLong();
}

void Put(QLineEdit* edit, qint64 value) {
    // Setting the text fires the box's textChanged, so the rules of that box run again at once.
    edit->setText(QString::number(value));
}

// An emptied box shows 0, selected, so the next digit typed replaces it; a
// number above `max` becomes `max`.
void Limit(QLineEdit* edit, qint64 max) {
    if (edit->text().isEmpty()) {
        Put(edit, 0);
        edit->selectAll();
    }
    if (Typed(edit) > max)
        Put(edit, max);
}

// A box that reaches `full` carries one into the next larger unit, while that
// one is below `nextBelow`.
void Carry(QLineEdit* edit, const TUpDown* upDown, int full, QLineEdit* next,
           const TUpDown* nextUpDown, int nextBelow) {
    // Example: the seconds box reaches 60 while minutes show 5, so minutes become 6 and seconds 0;
    // with minutes already at 60 nothing is carried.
    if (upDown->Position() == full && nextUpDown->Position() < nextBelow) {
        Put(next, nextUpDown->Position() + 1);
        Put(edit, 0);
    }
}

QLabel* Caption(const QString& text, int right, int top, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(right - 60, top, 60, 16);
    return label;
}

} // namespace

TUpDown::TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent)
    : QWidget(parent), FBuddy(buddy), FMin(min), FMax(max) {
    // Two half-height arrow buttons are stacked in a 16 by 21 strip; they repeat while held and
    // take no focus, so typing stays in the number box.
    FUp = new QToolButton(this);
    FUp->setArrowType(Qt::UpArrow);
    FUp->setGeometry(0, 0, 16, 11);
    FUp->setAutoRepeat(true);
    FUp->setFocusPolicy(Qt::NoFocus);
    FDown = new QToolButton(this);
    FDown->setArrowType(Qt::DownArrow);
    FDown->setGeometry(0, 10, 16, 11);
    FDown->setAutoRepeat(true);
    FDown->setFocusPolicy(Qt::NoFocus);
    // Each press goes through SetPosition, so the step is clamped and the box's text rules run as
    // they do after typing.
    connect(FUp, &QToolButton::clicked, this, [this] { SetPosition(Position() + 1); });
    connect(FDown, &QToolButton::clicked, this, [this] { SetPosition(Position() - 1); });
}

int TUpDown::Position() const {
    // The clamp works on the 64-bit value, so the cast always receives a number inside [FMin,
    // FMax].
    return static_cast<int>(std::clamp<qint64>(Typed(FBuddy), FMin, FMax));
}

void TUpDown::SetPosition(int value) {
    Put(FBuddy, std::clamp(value, FMin, FMax));
}

TfrmRecordSet::TfrmRecordSet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRecordSet"));
    setWindowTitle(QStringLiteral("Record Setting"));
    setFixedSize(378, 215);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // edtName must be made first, because AddNumber places its boxes in edtName's parent, this
    // group box.
    auto* group = new QGroupBox(this);
    group->setGeometry(8, 8, 361, 153);

    Caption(QStringLiteral("Name:"), 70, 24, group);
    edtName = new QLineEdit(group);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(QStringLiteral("Record name"));
    edtName->setGeometry(77, 21, 121, 21);
    edtName->setMaxLength(kNameLength);

    Caption(QStringLiteral("Interval:"), 70, 59, group);
    // The interval starts at 0 min 1 s and the duration at 0 days 0 h 1 min, the smallest values
    // the at-least rules allow.
    edtIntervalMin = AddNumber(QStringLiteral("Interval minutes"), QStringLiteral("Min"), 77, 56, 0,
                               60, 0, udIntervalMin);
    edtIntervalSec = AddNumber(QStringLiteral("Interval seconds"), QStringLiteral("Sec"), 167, 56,
                               0, 60, 1, udIntervalSec);
    Caption(QStringLiteral("Duration:"), 70, 95, group);
    edtDurationDays = AddNumber(QStringLiteral("Duration days"), QStringLiteral("Days"), 77, 92, 0,
                                kMaxDays, 0, udDurationDays);
    edtDurationHrs = AddNumber(QStringLiteral("Duration hours"), QStringLiteral("Hrs"), 167, 92, 0,
                               24, 0, udDurationHrs);
    edtDurationMin = AddNumber(QStringLiteral("Duration minutes"), QStringLiteral("Min"), 249, 92,
                               0, 60, 1, udDurationMin);
    // Widens the days box from AddNumber's two digits to the six that kMaxDays needs.
    edtDurationDays->setMaxLength(6);

    btnCancle = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancle->setObjectName(QStringLiteral("btnCancle"));
    btnCancle->setAccessibleName(QStringLiteral("Cancel"));
    btnCancle->setGeometry(209, 176, 75, 25);
    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setAccessibleName(QStringLiteral("Start recording"));
    btnStart->setGeometry(295, 176, 75, 25);
    btnStart->setDefault(true);

    // Re-checking on each edit clears the red mark as soon as the name is no longer blank.
    connect(edtName, &QLineEdit::textChanged, this, [this] { CheckVal(); });
    connect(edtIntervalMin, &QLineEdit::textChanged, this, &TfrmRecordSet::edtIntervalMinChange);
    connect(edtIntervalSec, &QLineEdit::textChanged, this, &TfrmRecordSet::edtIntervalSecChange);
    connect(edtDurationDays, &QLineEdit::textChanged, this, &TfrmRecordSet::edtDurationDaysChange);
    connect(edtDurationHrs, &QLineEdit::textChanged, this, &TfrmRecordSet::edtDurationHrsChange);
    connect(edtDurationMin, &QLineEdit::textChanged, this, &TfrmRecordSet::edtDurationMinChange);
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStart, &QPushButton::clicked, this, &TfrmRecordSet::btnStartClick);
    edtName->setFocus();
}

QLineEdit* TfrmRecordSet::AddNumber(const QString& accessibleName, const QString& unit, int left,
                                    int top, int min, int max, int initial, TUpDown*& upDown) {
    QWidget* group = edtName->parentWidget();
    auto* edit = new QLineEdit(QString::number(initial), group);
    edit->setAccessibleName(accessibleName);
    edit->setAlignment(Qt::AlignRight);
    // The up-down sits at `left`, the 33-pixel box follows it, and the unit label comes 3 pixels
    // further on.
    edit->setGeometry(left + 16, top, 33, 21);
    // Two digits let up to 99 be typed; Limit then lowers anything above the box's maximum.
    edit->setMaxLength(2);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    upDown = new TUpDown(edit, min, max, group);
    upDown->setAccessibleName(accessibleName + QStringLiteral(" up-down"));
    upDown->setGeometry(left, top, 16, 21);
    auto* label = new QLabel(unit, group);
    label->setGeometry(left + 16 + 33 + 3, top + 3, 30, 16);
    return edit;
}

bool TfrmRecordSet::CheckVal() {
    QPalette pal = edtName->palette();
    const bool ok = !edtName->text().trimmed().isEmpty();
    pal.setColor(QPalette::Base, ok ? palette().color(QPalette::Base) : QColor(Qt::red));
    edtName->setPalette(pal);
    if (!ok)
        edtName->setFocus();
    return ok;
}

std::uint16_t TfrmRecordSet::Interval() const {
    // Example: 2 min 30 s gives 150; the most the boxes allow, 60 min 60 s, is 3660, well inside
    // 16 bits.
    return static_cast<std::uint16_t>(udIntervalMin->Position() * 60 + udIntervalSec->Position());
}

std::int32_t TfrmRecordSet::Duration() const {
    // Example: 1 day 2 h 3 min gives 1440 + 120 + 3 = 1563 minutes.
    return udDurationDays->Position() * 1440 + udDurationHrs->Position() * 60 +
           udDurationMin->Position();
}

void TfrmRecordSet::btnStartClick() {
    // A blank name keeps the dialog open, with the name box red and focused.
    if (CheckVal())
        accept();
}

// Each rule reads the numbers afresh: an earlier rule may have changed them.

void TfrmRecordSet::edtIntervalMinChange() {
    Limit(edtIntervalMin, 60);
    if (udIntervalMin->Position() == 60)
        Put(edtIntervalSec, 0);
    IntervalAtLeastOneSecond();
}

void TfrmRecordSet::edtIntervalSecChange() {
    Limit(edtIntervalSec, 60);
    // Limit runs before Carry, so a typed 75 first becomes 60 and is then carried as one minute.
    Carry(edtIntervalSec, udIntervalSec, 60, edtIntervalMin, udIntervalMin, 60);
    IntervalAtLeastOneSecond();
}

void TfrmRecordSet::edtDurationDaysChange() {
    Limit(edtDurationDays, kMaxDays);
    DurationAtLeastOneMinute();
}

void TfrmRecordSet::edtDurationHrsChange() {
    Limit(edtDurationHrs, 24);
    // Carrying stops once the days are at kMaxDays; the hours then keep 24.
    Carry(edtDurationHrs, udDurationHrs, 24, edtDurationDays, udDurationDays, kMaxDays);
    DurationAtLeastOneMinute();
}

void TfrmRecordSet::edtDurationMinChange() {
    Limit(edtDurationMin, 60);
    Carry(edtDurationMin, udDurationMin, 60, edtDurationHrs, udDurationHrs, 60);
    DurationAtLeastOneMinute();
}

void TfrmRecordSet::IntervalAtLeastOneSecond() {
    // Example: clearing the seconds while the minutes show 0 leaves 0 min 0 s, which becomes 0 min
    // 1 s.
    if (udIntervalSec->Position() == 0 && udIntervalMin->Position() == 0)
        Put(edtIntervalSec, 1);
    // A full hour has no seconds.
    if (udIntervalMin->Position() == 60)
        Put(edtIntervalSec, 0);
}

void TfrmRecordSet::DurationAtLeastOneMinute() {
    // Only an all-zero duration is raised, to one minute; any other combination is left as typed.
    if (udDurationMin->Position() == 0 && udDurationHrs->Position() == 0 &&
        udDurationDays->Position() == 0)
        Put(edtDurationMin, 1);
}
