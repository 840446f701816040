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
    return edit->text().toLongLong();
}

void Put(QLineEdit* edit, qint64 value) {
    edit->setText(QString::number(value));
}

// An emptied box shows 0, selected, so the next digit typed replaces it.
void ZeroIfEmpty(QLineEdit* edit) {
    if (!edit->text().isEmpty())
        return;
    Put(edit, 0);
    edit->selectAll();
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
    connect(FUp, &QToolButton::clicked, this, [this] { SetPosition(Position() + 1); });
    connect(FDown, &QToolButton::clicked, this, [this] { SetPosition(Position() - 1); });
}

int TUpDown::Position() const {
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

    auto* group = new QGroupBox(this);
    group->setGeometry(8, 8, 361, 153);

    Caption(QStringLiteral("Name:"), 70, 24, group);
    edtName = new QLineEdit(group);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(QStringLiteral("Record name"));
    edtName->setGeometry(77, 21, 121, 21);
    edtName->setMaxLength(kNameLength);

    Caption(QStringLiteral("Interval:"), 70, 59, group);
    edtIntervalMin = AddNumber(QStringLiteral("Interval minutes"), QStringLiteral("Min"), 77, 56, 0,
                               60, 0, udIntervalMin);
    edtIntervalSec = AddNumber(QStringLiteral("Interval seconds"), QStringLiteral("Sec"), 155, 56,
                               0, 60, 1, udIntervalSec);
    Caption(QStringLiteral("Duration:"), 70, 95, group);
    edtDurationDays = AddNumber(QStringLiteral("Duration days"), QStringLiteral("Days"), 77, 92, 0,
                                kMaxDays, 0, udDurationDays);
    edtDurationHrs = AddNumber(QStringLiteral("Duration hours"), QStringLiteral("Hrs"), 155, 92, 0,
                               24, 0, udDurationHrs);
    edtDurationMin = AddNumber(QStringLiteral("Duration minutes"), QStringLiteral("Min"), 227, 92,
                               0, 60, 1, udDurationMin);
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
    edit->setGeometry(left + 16, top, 33, 21);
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
    return static_cast<std::uint16_t>(udIntervalMin->Position() * 60 + udIntervalSec->Position());
}

std::int32_t TfrmRecordSet::Duration() const {
    return udDurationDays->Position() * 1440 + udDurationHrs->Position() * 60 +
           udDurationMin->Position();
}

void TfrmRecordSet::btnStartClick() {
    if (CheckVal())
        accept();
}

// Each rule reads the numbers afresh: an earlier rule may have changed them.

void TfrmRecordSet::edtIntervalMinChange() {
    ZeroIfEmpty(edtIntervalMin);
    if (Typed(edtIntervalMin) > 60)
        Put(edtIntervalMin, 60);
    if (udIntervalMin->Position() == 60)
        Put(edtIntervalSec, 0);
    if (udIntervalSec->Position() == 0 && udIntervalMin->Position() == 0)
        Put(edtIntervalSec, 1);
    if (udIntervalMin->Position() == 60)
        Put(edtIntervalSec, 0);
}

void TfrmRecordSet::edtIntervalSecChange() {
    ZeroIfEmpty(edtIntervalSec);
    if (Typed(edtIntervalSec) > 60)
        Put(edtIntervalSec, 60);
    if (udIntervalSec->Position() == 60 && udIntervalMin->Position() < 60) {
        Put(edtIntervalMin, udIntervalMin->Position() + 1);
        Put(edtIntervalSec, 0);
    }
    if (udIntervalSec->Position() == 0 && udIntervalMin->Position() == 0)
        Put(edtIntervalSec, 1);
    if (udIntervalMin->Position() == 60)
        Put(edtIntervalSec, 0);
}

void TfrmRecordSet::edtDurationDaysChange() {
    ZeroIfEmpty(edtDurationDays);
    if (Typed(edtDurationDays) > kMaxDays)
        Put(edtDurationDays, kMaxDays);
    if (udDurationMin->Position() == 0 && udDurationHrs->Position() == 0 &&
        udDurationDays->Position() == 0)
        Put(edtDurationMin, 1);
}

void TfrmRecordSet::edtDurationHrsChange() {
    ZeroIfEmpty(edtDurationHrs);
    if (Typed(edtDurationHrs) > 24)
        Put(edtDurationHrs, 24);
    if (udDurationHrs->Position() == 24 && udDurationDays->Position() < kMaxDays) {
        Put(edtDurationDays, udDurationDays->Position() + 1);
        Put(edtDurationHrs, 0);
    }
    if (udDurationMin->Position() == 0 && udDurationHrs->Position() == 0 &&
        udDurationDays->Position() == 0)
        Put(edtDurationMin, 1);
}

void TfrmRecordSet::edtDurationMinChange() {
    ZeroIfEmpty(edtDurationMin);
    if (Typed(edtDurationMin) > 60)
        Put(edtDurationMin, 60);
    if (udDurationMin->Position() == 60 && udDurationHrs->Position() < 60) {
        Put(edtDurationHrs, udDurationHrs->Position() + 1);
        Put(edtDurationMin, 0);
    }
    if (udDurationMin->Position() == 0 && udDurationHrs->Position() == 0 &&
        udDurationDays->Position() == 0)
        Put(edtDurationMin, 1);
}
