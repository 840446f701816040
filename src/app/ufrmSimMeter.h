#pragma once

// The simulated meter's front panel, for --demo: a small window that turns
// the dial of the simulated meter behind the simulated bridge and switches
// its front-panel states, so every display state of the meter can be reached
// without the instrument. It shows what the meter does now, also when the
// program changed it through a command.

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ql::sim {
class SimulatedMeter;
}

class TfrmSimMeter : public QWidget {
    Q_OBJECT
public:
    TfrmSimMeter(std::shared_ptr<ql::sim::SimulatedMeter> meter, QWidget* parent);

    // Shows the meter's state in the controls.
    void Refresh();

    QComboBox* cbbDial = nullptr;
    QCheckBox* ckbHold = nullptr;
    QCheckBox* ckbRel = nullptr;
    QCheckBox* ckbMaxMin = nullptr;
    QCheckBox* ckbCompare = nullptr;
    QComboBox* cbbCompareMode = nullptr;
    QDoubleSpinBox* edtCompareHigh = nullptr;
    QDoubleSpinBox* edtCompareLow = nullptr;
    QCheckBox* ckbLeadError = nullptr;
    QCheckBox* ckbHighVoltage = nullptr;
    QCheckBox* ckbRecording = nullptr;
    QPushButton* btnSaveReading = nullptr;
    QLabel* lblMemory = nullptr;

private:
    void DialChange(int index);
    void ApplyCompare();

    std::shared_ptr<ql::sim::SimulatedMeter> FMeter;
    QTimer* FRefreshTimer = nullptr;
};
