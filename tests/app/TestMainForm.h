#pragma once

// A main window for tests: its folders in a temporary folder, scripted
// dialogs, the given listed bridges, no hot-plug, and the simulated bridge
// with the given meter behind it.

#include "AppFakes.h"
#include "uMain.h"

#include <QTemporaryDir>
#include <QTest>

// Options of a main window for tests: its folders in `dir`, the given dialogs,
// only the listed bridges, no hot-plug, and the simulated bridge.
inline TMainForm::Options
TestFormOptions(const QTemporaryDir& dir, std::shared_ptr<ScriptedDialogs> dialogs,
                std::shared_ptr<ql::bridge::HidSystem> hid = std::make_shared<ListedOnlyHid>()) {
    TMainForm::Options o;
    o.ProgramDir = dir.path();
    o.UserConfigDir = dir.filePath("user");
    o.DataDir = dir.filePath("data");
    o.Dialogs = std::move(dialogs);
    o.Bridge.hidSystem = std::move(hid);
    o.Bridge.hotPlug = false;
    o.Bridge.simulatedBridge = true;
    return o;
}

inline std::unique_ptr<TMainForm>
MakeTestMainForm(const QTemporaryDir& dir, std::shared_ptr<ScriptedDialogs> dialogs,
                 std::shared_ptr<ql::bridge::HidSystem> hid,
                 std::function<std::unique_ptr<ql::bridge::MeterLine>()> meter) {
    TMainForm::Options o = TestFormOptions(dir, std::move(dialogs), std::move(hid));
    o.Bridge.meterFactory = std::move(meter);
    return std::make_unique<TMainForm>(std::move(o));
}

// The simulated meter, streaming live readings.
inline std::function<std::unique_ptr<ql::bridge::MeterLine>()> LiveMeter() {
    auto log = std::make_shared<LineLog>();
    return
        [log] { return std::make_unique<TappedLine>(ql::bridge::MakeSimulatedMeterLine(), log); };
}

// A meter that only listens.
inline std::function<std::unique_ptr<ql::bridge::MeterLine>()> SilentMeter() {
    auto log = std::make_shared<LineLog>();
    return [log] { return std::make_unique<RecordingLine>(log); };
}

// Shows the window; null when it never appears.
inline std::unique_ptr<TMainForm> Shown(std::unique_ptr<TMainForm> form) {
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}
