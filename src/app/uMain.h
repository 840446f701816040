#pragma once

// The main window: the composition root. It owns the bridge, the one
// commander and the six tool windows, wires them together, and offers the
// connection, the options dialog and the visibility of the tool windows.

#include "uCP2110.h"
#include "uConfig.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class TBridgeReconnect;
class TCommander;
class TDockArea;
class TDockPanel;
class TDockableForm;
class TMainStatusBar;
class TJournalControl;
class TUserDialogs;
class TfrmChart;
class TfrmLCD;
class TfrmRecord;
class TfrmSave;
class TfrmSetting;
class TfrmTrend;
class TfrmSimMeter;
struct TSettingLinks;

namespace ql::sim {
class SimulatedMeter;
}

// The program-wide table of the six tool windows: 0 LCD panel, 1 live record
// table, 2 setting window, 3 live chart, 4 saved-readings browser, 5 trend
// browser. A view action's tag is its index here, and the commander delivers
// packets to the receiver registered under the same index.
inline constexpr int DockFormCount = 6;
inline std::array<QPointer<TDockableForm>, DockFormCount> DockForms;

// What the main window is built with (tests and the program choose).
struct TMainFormOptions {
    // The bridge's backends; simulatedBridge is the program's --demo.
    TCP2110Options Bridge;
    // Folder of the bridge library, the user manual and Config.ini; empty
    // means the program's own folder.
    QString ProgramDir;
    // Where Config.ini goes when ProgramDir is not writable; empty means
    // the per-user configuration folder.
    QString UserConfigDir;
    // Message boxes and modal dialogs; empty means the real ones.
    std::shared_ptr<TUserDialogs> Dialogs;
    // The installed documentation folder, searched for the user manual after
    // ProgramDir; empty means ../share/doc/ql7350s from the program's folder.
    QString DocDir;
    // Whether the window layout of the last run is restored and this one's
    // saved on closing.
    bool KeepLayout = true;
    // With the simulated bridge and no Bridge.meterFactory: the meter behind
    // it, worked from the Device menu's front panel; empty means a new one.
    std::shared_ptr<ql::sim::SimulatedMeter> SimulatedMeter;
    // The program's data folder (log journals in its "logs" folder); empty
    // means the per-user data folder.
    QString DataDir;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    using Options = TMainFormOptions;

    explicit TMainForm(Options options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Fills cbbDevices from the bridge's device list (serial numbers, sorted).
    void RefreshDevices();
    // Reads Config.ini into the record table's settings / writes them back.
    void LoadConfig();
    bool SaveConfig();
    // The window layout file (Layout.json beside Config.ini): written on closing,
    // read at start-up; a broken or stale one gives the start-up layout.
    bool SaveLayout();
    bool RestoreLayout();
    QString LayoutPath() const { return FLayoutFile.WritePath(); }
    // The folders searched for "User Manual.pdf", in order.
    QStringList ManualFolders() const;

    TCP2110* CP21101 = nullptr;
    TCommander* Commander() const { return FCommander.get(); }
    TBridgeReconnect* Reconnect() const { return FReconnect; }
    TDockArea* DockArea() const { return FDockArea; }
    TDockPanel* LeftDockPanel() const;
    TDockPanel* BottomDockPanel() const;
    TDockPanel* Panel1() const;

    TfrmLCD* frmLCD() const;
    TfrmRecord* frmRecord() const;
    TfrmSetting* frmSetting() const;
    TfrmChart* frmChart() const;
    TfrmSave* frmSave() const;
    TfrmTrend* frmTrend() const;

    QToolBar* ToolBar1 = nullptr;
    QComboBox* cbbDevices = nullptr;
    TMainStatusBar* StatusBar1 = nullptr;

    QAction* ActionExit = nullptr;
    QAction* ActionConnect = nullptr;
    QAction* ActionViewLCD = nullptr;
    QAction* ActionViewRecord = nullptr;
    QAction* ActionSetting = nullptr;
    QAction* ActionViewChart = nullptr;
    QAction* ActionOptions = nullptr;
    QAction* ActionHelpUserManual = nullptr;
    // Device menu "Simulated meter…", with the simulated meter only.
    QAction* ActionSimMeter = nullptr;
    TfrmSimMeter* frmSimMeter() const;
    QAction* ActionResetLayout = nullptr;
    QAction* ActionOpenLogFolder = nullptr;
    QMenu* miRecentLogs = nullptr;
    TJournalControl* JournalControl() const { return FJournalControl; }

    // Full path of the configuration file that SaveConfig writes.
    QString FSetting;

public slots:
    void ActionConnectExecute();
    void ActionConnectUpdate();
    void ViewWindowExecute();
    void ActionViewUpdate();
    void ActionHelpUserManualExecute();
    void ActionExitExecute();
    void ActionOptionsExecute();
    // View > Reset layout: the tool windows go back to their start-up places.
    void ActionResetLayoutExecute();
    void cbbDevicesChange(int index);
    void ActionSimMeterExecute();

    void CP21101Connect();
    void CP21101Disconnect();
    void CP21101ReceiveData(const uint8_t* Data, uint32_t Len);
    void CP21101Arrival();
    void CP21101Removal();
    void CP21101DeviceChange();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenusAndToolBar();
    void CreateToolWindows();
    void CreateStatusBar();
    void ShowRowLimit();
    // The start-up places: record table and LCD panel in the left panel, chart and
    // setting window in the central panel, the browsers hidden and floating.
    void PlaceToolWindows();
    QList<std::pair<QString, TDockableForm*>> NamedDockForms() const;
    // A warning about the settings files, shown once per run.
    void WarnOnce(const QString& text);
    void EnterDockForm(int index, TDockableForm* form);
    bool SendHook(const uint8_t* Data, uint32_t Size);
    void ViewWindow(int tag);
    // The bridge explains once why the user may not open it (the udev rule).
    void ShowAccessDenied(const QString& text);
    void ShowRemovalMessage();
    void SetAutoReconnect(bool on);

    class TToolWindowBoxes;
    std::shared_ptr<TUserDialogs> FDialogs;
    // Outlives the tool windows: ~TMainForm deletes them first.
    std::unique_ptr<TToolWindowBoxes> FToolWindowBoxes;
    std::unique_ptr<TCommander> FCommander;
    TConfigFile FConfig;
    TConfigFile FLayoutFile;
    QString FProgramDir;
    QString FDocDir;
    bool FKeepLayout = true;
    QStringList FWarningsShown;
    TDockArea* FDockArea = nullptr;
    QToolBar* FDeviceBar = nullptr;
    TBridgeReconnect* FReconnect = nullptr;
    TJournalControl* FJournalControl = nullptr;

    QPointer<TfrmLCD> FfrmLCD;
    QPointer<TfrmRecord> FfrmRecord;
    QPointer<TfrmSetting> FfrmSetting;
    QPointer<TfrmChart> FfrmChart;
    QPointer<TfrmSave> FfrmSave;
    QPointer<TfrmTrend> FfrmTrend;

    bool FPermissionHintShown = false;
    std::unique_ptr<TSettingLinks> FSettingLinks;
    std::shared_ptr<ql::sim::SimulatedMeter> FSimMeter;
    QPointer<TfrmSimMeter> FfrmSimMeter;
};
