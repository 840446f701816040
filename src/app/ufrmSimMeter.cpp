/*
 * Gives a tool window that drives a shared simulated meter: the dial combo sets its function,
 * check boxes press its Hold, Relative and Max/min keys or set lead error, high voltage and trend
 * recording, the compare group sends compare settings, and a button saves a reading. A 300 ms
 * timer calls Refresh, which reads the meter's status and writes it into the dial, the key and
 * recording boxes, the compare box and the memory label with their signals blocked. Blocking keeps
 * those writes from turning into key presses, while the key handlers check the meter's state so a
 * key is pressed only when box and meter disagree.
 */
#include "ufrmSimMeter.h"

#include "FunctionTable.h"
#include "Measurement.h"
#include "SimulatedMeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The name and settings of a recording started from the front panel.
constexpr const char* kPanelRecordingName = "PANEL";
// Trend recordings started from the panel box sample every second for 60 minutes under this name.
constexpr std::uint16_t kPanelRecordingInterval = 1; // seconds
constexpr std::uint32_t kPanelRecordingMinutes = 60;

// Uses the primary mode's name where one is known, else the code as four lower-case hex digits,
// e.g. code 0x1F shows as "001f".
QString FunctionName(std::uint16_t code) {
    const auto name = ql::PrimaryModeName(code);
    return name ? QString::fromLatin1(name->data(), static_cast<qsizetype>(name->size()))
                : QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0'));
}

} // namespace

TfrmSimMeter::TfrmSimMeter(std::shared_ptr<ql::sim::SimulatedMeter> meter, QWidget* parent)
    : QWidget(parent, Qt::Tool), FMeter(std::move(meter)) {
    setObjectName(QStringLiteral("frmSimMeter"));
    setWindowTitle(QStringLiteral("Simulated meter"));
    setAccessibleName(QStringLiteral("Simulated meter front panel"));

    cbbDial = new QComboBox(this);
    cbbDial->setObjectName(QStringLiteral("cbbDial"));
    cbbDial->setAccessibleName(QStringLiteral("Function dial"));
    // Each item carries its function code as item data, which DialChange reads back and Refresh
    // looks up with findData.
    for (const ql::sim::FunctionDef& f : ql::sim::FunctionDefs())
        cbbDial->addItem(FunctionName(f.code), f.code);

    const auto check = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(text);
        return box;
    };
    ckbHold = check("ckbHold", QStringLiteral("Hold"));
    ckbRel = check("ckbRel", QStringLiteral("Relative"));
    ckbMaxMin = check("ckbMaxMin", QStringLiteral("Max/min"));
    ckbLeadError = check("ckbLeadError", QStringLiteral("Lead error"));
    ckbHighVoltage = check("ckbHighVoltage", QStringLiteral("High voltage"));
    ckbRecording = check("ckbRecording", QStringLiteral("Trend recording running"));
    ckbCompare = check("ckbCompare", QStringLiteral("Compare"));

    cbbCompareMode = new QComboBox(this);
    cbbCompareMode->setAccessibleName(QStringLiteral("Compare mode"));
    cbbCompareMode->addItems({QStringLiteral("Inner"), QStringLiteral("Outer"),
                              QStringLiteral("<Value"), QStringLiteral(">Value")});
    const auto limit = [this](const QString& name, double value) {
        auto* box = new QDoubleSpinBox(this);
        box->setAccessibleName(name);
        // Limits take -10000 to 10000 with two decimals, the same two decimals ApplyCompare sends
        // to the meter.
        box->setRange(-10000.0, 10000.0);
        box->setDecimals(2);
        box->setValue(value);
        return box;
    };
    edtCompareHigh = limit(QStringLiteral("Upper limit"), 5.0);
    edtCompareLow = limit(QStringLiteral("Lower limit"), 1.0);

    btnSaveReading = new QPushButton(QStringLiteral("Save a reading"), this);
    btnSaveReading->setObjectName(QStringLiteral("btnSaveReading"));
    btnSaveReading->setAccessibleName(QStringLiteral("Save a reading in the meter"));
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->setAccessibleName(QStringLiteral("Meter memory"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Dial:"), cbbDial);
    auto* states = new QGroupBox(QStringLiteral("Front panel"), this);
    auto* statesLayout = new QVBoxLayout(states);
    for (QCheckBox* b : {ckbHold, ckbRel, ckbMaxMin, ckbLeadError, ckbHighVoltage, ckbRecording})
        statesLayout->addWidget(b);
    auto* compare = new QGroupBox(QStringLiteral("Compare"), this);
    auto* compareLayout = new QFormLayout(compare);
    compareLayout->addRow(ckbCompare, cbbCompareMode);
    compareLayout->addRow(QStringLiteral("High / value:"), edtCompareHigh);
    compareLayout->addRow(QStringLiteral("Low:"), edtCompareLow);
    auto* memory = new QHBoxLayout;
    memory->addWidget(btnSaveReading);
    memory->addWidget(lblMemory, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(states);
    layout->addWidget(compare);
    layout->addLayout(memory);

    // activated fires only for the user's choices, not for the setCurrentIndex in Refresh, so
    // showing the meter's function does not set it again.
    connect(cbbDial, &QComboBox::activated, this, &TfrmSimMeter::DialChange);
    // Each toggle presses the key only when the meter is not already in that state.
    connect(ckbHold, &QCheckBox::toggled, this, [this](bool on) {
        if (FMeter->Status().hold != on)
            FMeter->PressHold();
    });
    connect(ckbRel, &QCheckBox::toggled, this, [this](bool on) {
        if (FMeter->Status().rel != on)
            FMeter->PressRel();
    });
    connect(ckbMaxMin, &QCheckBox::toggled, this, [this](bool on) {
        if (FMeter->Status().maxMin != on)
            FMeter->PressMaxMin();
    });
    // Lead error and high voltage are set outright rather than pressed, and Refresh does not write
    // them back into their boxes.
    connect(ckbLeadError, &QCheckBox::toggled, this, [this](bool on) { FMeter->SetLeadError(on); });
    connect(ckbHighVoltage, &QCheckBox::toggled, this,
            [this](bool on) { FMeter->SetHighVoltage(on); });
    connect(ckbRecording, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FMeter->StartRecording(kPanelRecordingName, kPanelRecordingInterval,
                                   kPanelRecordingMinutes);
        else
            FMeter->StopRecording();
        // Refreshing at once makes the box show the meter's actual recording state and the new
        // trend count without waiting for the timer.
        Refresh();
    });
    // Any change in the compare group resends the whole setting, so while Compare is checked the
    // meter gets mode and both limits together.
    connect(ckbCompare, &QCheckBox::toggled, this, &TfrmSimMeter::ApplyCompare);
    connect(cbbCompareMode, &QComboBox::currentIndexChanged, this, &TfrmSimMeter::ApplyCompare);
    connect(edtCompareHigh, &QDoubleSpinBox::valueChanged, this, &TfrmSimMeter::ApplyCompare);
    connect(edtCompareLow, &QDoubleSpinBox::valueChanged, this, &TfrmSimMeter::ApplyCompare);
    connect(btnSaveReading, &QPushButton::clicked, this, [this] {
        FMeter->SaveReading();
        Refresh();
    });

    // The program's commands change the meter too.
    FRefreshTimer = new QTimer(this);
    // Picks up changes the program's commands made to the meter within 300 ms.
    FRefreshTimer->setInterval(300);
    connect(FRefreshTimer, &QTimer::timeout, this, &TfrmSimMeter::Refresh);
    FRefreshTimer->start();
    Refresh();
}

void TfrmSimMeter::DialChange(int index) {
    // index is -1 when the combo has no selection; then only the panel is refreshed.
    if (index >= 0)
        FMeter->SetFunction(static_cast<std::uint16_t>(cbbDial->itemData(index).toUInt()));
    Refresh();
}

void TfrmSimMeter::ApplyCompare() {
    if (!ckbCompare->isChecked()) {
        // Unchecked Compare sends std::nullopt instead of settings, whatever the mode and limits
        // show.
        FMeter->SetCompare(std::nullopt);
        return;
    }
    ql::sim::CompareSettings c;
    // The mode is the combo index: 0 Inner, 1 Outer, 2 <Value, 3 >Value.
    c.mode = static_cast<std::uint8_t>(cbbCompareMode->currentIndex());
    c.upper = static_cast<float>(edtCompareHigh->value());
    c.lower = static_cast<float>(edtCompareLow->value());
    c.decimals = 2;
    FMeter->SetCompare(c);
}

void TfrmSimMeter::Refresh() {
    const ql::sim::MeterStatus s = FMeter->Status();
    const auto show = [](QWidget* w, auto apply) {
        // The blocker lives only while apply runs, so the widget's signals are on again once it
        // has been updated.
        const QSignalBlocker block(w);
        apply();
    };
    show(cbbDial, [&] {
        // If the meter's function code is not among the dial's items, findData gives -1 and the
        // dial shows no selection.
        cbbDial->setCurrentIndex(cbbDial->findData(unsigned(ql::FunctionCode(s.measureCode))));
    });
    show(ckbHold, [&] { ckbHold->setChecked(s.hold); });
    show(ckbRel, [&] { ckbRel->setChecked(s.rel); });
    show(ckbMaxMin, [&] { ckbMaxMin->setChecked(s.maxMin); });
    show(ckbRecording, [&] { ckbRecording->setChecked(s.recording); });
    // Turning the dial ends compare mode in the meter.
    show(ckbCompare, [&] { ckbCompare->setChecked(s.compare); });
    // Both counts come from the meter's status, so readings saved through program commands show up
    // within one timer tick.
    lblMemory->setText(QStringLiteral("%1 saved readings, %2 trend recordings")
                           .arg(s.saveCount)
                           .arg(s.trendCount));
}
