#include "uMain.h"

#include "ChartViewOptions.h"
#include "DockLayout.h"
#include "DockingUtils.h"
#include "SettingLinks.h"
#include "SimulatedBridge.h"
#include "SimulatedMeter.h"
#include "ToolBarAccess.h"
#include "TrendDialogs.h"
#include "uBridgeReconnect.h"
#include "uCP2110.h"
#include "uDockForm.h"
#include "uDockSite.h"
#include "uJournalControl.h"
#include "uQL200.h"
#include "uStatusBar.h"
#include "uTabHost.h"
#include "uUserDialogs.h"
#include "ufrmChart.h"
#include "ufrmLCD.h"
#include "ufrmOptions.h"
#include "ufrmRecord.h"
#include "ufrmSave.h"
#include "ufrmSetting.h"
#include "ufrmSimMeter.h"
#include "ufrmTrend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <exception>

namespace {

// Desktop theme icon when the theme has one, else one of the style's own,
// which every Qt build carries: a toolbar button is never blank.
QIcon ActionIcon(QWidget* w, const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), w->style()->standardIcon(fallback));
}

// A tool window counts as shown when it is shown in its host, also on a tab
// page that is not in front.
bool ShownInHost(const TDockableForm* w) {
    if (const TTabDockHost* host = w->HostTab())
        return !w->isHidden() && host->isVisible();
    return w->isVisible();
}

QString ProgramDirOf(const TMainForm::Options& options) {
    return options.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                        : options.ProgramDir;
}

} // namespace

// The record tables and the trend browser ask their questions through the
// main window's dialogs, so the whole program has one place where the user's
// answers come from (the trend browser's file dialogs stay its own).
class TMainForm::TToolWindowBoxes : public QtTrendDialogs {
public:
    explicit TToolWindowBoxes(TUserDialogs& dialogs) : FDialogs(dialogs) {}
    bool Question(QWidget* parent, const QString& text) override {
        return FDialogs.Question(parent, text);
    }
    void Information(QWidget* parent, const QString& text) override {
        FDialogs.Information(parent, text);
    }
    void Warning(QWidget* parent, const QString& text) override { FDialogs.Warning(parent, text); }
    void Error(QWidget* parent, const QString& text) override { FDialogs.Warning(parent, text); }

private:
    TUserDialogs& FDialogs;
};

TMainForm::TMainForm(Options options, QWidget* parent)
    : QMainWindow(parent), FDialogs(std::move(options.Dialogs)),
      FConfig(ProgramDirOf(options),
              options.UserConfigDir.isEmpty()
                  ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                  : options.UserConfigDir),
      FLayoutFile(FConfig.Sibling(QStringLiteral("Layout.json"))),
      FProgramDir(ProgramDirOf(options)),
      FDocDir(options.DocDir.isEmpty()
                  ? QDir::cleanPath(FProgramDir + QStringLiteral("/../share/doc/ql7350s"))
                  : options.DocDir),
      FKeepLayout(options.KeepLayout) {
    if (!FDialogs)
        FDialogs = std::make_shared<TQtUserDialogs>();
    FToolWindowBoxes = std::make_unique<TToolWindowBoxes>(*FDialogs);
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(1000, 730);
    resize(1000, 730);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The bridge first: it loads its backend and lists the bridges.
    if (options.Bridge.libraryFolder.isEmpty())
        options.Bridge.libraryFolder = FProgramDir;
    // The simulated meter lives as long as the program, so its front panel
    // can be worked before, during and between connections.
    if (options.Bridge.simulatedBridge && !options.Bridge.meterFactory) {
        FSimMeter = std::move(options.SimulatedMeter);
        if (!FSimMeter) {
            FSimMeter = std::make_shared<ql::sim::SimulatedMeter>();
            FSimMeter->UseDemoInputs();
        }
        options.Bridge.meterFactory = [meter = FSimMeter] {
            return ql::bridge::MakeSimulatedMeterLine(meter);
        };
    }
    CP21101 = new TCP2110(this, std::move(options.Bridge));
    CP21101->SetReadTimeOuts(50);
    CP21101->SetWriteTimeOuts(100);
    CP21101->SetReadTimeInterval(10);
    CP21101->SetReadPause(false);
    connect(CP21101, &TCP2110::OnConnect, this, &TMainForm::CP21101Connect);
    connect(CP21101, &TCP2110::OnDisconnect, this, &TMainForm::CP21101Disconnect);
    // The chunk is valid only during the call: never queued.
    connect(CP21101, &TCP2110::OnReceiveData, this, &TMainForm::CP21101ReceiveData,
            Qt::DirectConnection);
    connect(CP21101, &TCP2110::OnArrival, this, &TMainForm::CP21101Arrival);
    connect(CP21101, &TCP2110::OnRemoval, this, &TMainForm::CP21101Removal);
    connect(CP21101, &TCP2110::OnDeviceChange, this, &TMainForm::CP21101DeviceChange);
    connect(CP21101, &TCP2110::OnAccessDenied, this, &TMainForm::ShowAccessDenied);
    FReconnect = new TBridgeReconnect(CP21101, this);
    connect(FReconnect, &TBridgeReconnect::Reconnected, this, [this](const QString& serial) {
        statusBar()->showMessage(tr("Bridge %1 is back.").arg(serial), 5000);
        RefreshDevices();
    });
    connect(FReconnect, &TBridgeReconnect::GaveUp, this, [this] {
        statusBar()->clearMessage();
        ShowRemovalMessage();
    });

    FDockArea = new TDockArea(this, this);
    setCentralWidget(FDockArea);

    CreateActions();
    CreateMenusAndToolBar();

    // FormCreate.
    setWindowTitle(QStringLiteral("QL7350S V1.00"));
    FCommander = std::make_unique<TCommander>();
    FCommander->SetOnSend(
        [this](const uint8_t* data, uint32_t size) { return SendHook(data, size); });
    FCommander->SetOnNotify([](TCommanderNotify, int32_t) {});
    // Chunks come once a read cycle of the bridge while data flows; a longer
    // silence in the middle of a frame means the rest of it is not coming.
    FCommander->SetIdleGap(ql::IdleGapForPolling(
        std::chrono::milliseconds(CP21101->ReadTimeOuts() + CP21101->ReadTimeInterval())));
    CreateToolWindows();
    CreateStatusBar();
    FJournalControl = new TJournalControl(
        FfrmRecord, *FDialogs, this,
        options.DataDir.isEmpty() ? TJournalControl::ApplicationDataDir() : options.DataDir, this);
    connect(
        FJournalControl, &TJournalControl::StatusMessage, this,
        [this](const QString& text, int timeoutMs) { StatusBar1->showMessage(text, timeoutMs); });
    RefreshDevices();
    FSetting = FConfig.WritePath();
    LoadConfig();
    // Both charts show the view options of the [Chart] section, kept as soon
    // as they change in either one.
    ShareChartViewOptions(this, FConfig, {FfrmChart->wfTrend0, FfrmTrend->wfTrend0},
                          [this](const QString& error) { FDialogs->Warning(this, error); });
    // Asked once the window is up, not in the middle of building it.
    QTimer::singleShot(0, FJournalControl, &TJournalControl::StartUp);
    if (FKeepLayout)
        RestoreLayout();

    ActionConnectUpdate();
    ActionViewUpdate();
}

TMainForm::~TMainForm() {
    // Shut down in order: the bridge stops delivering, then the tool windows
    // (which may still talk to the commander while they go), then the commander.
    CP21101->Disconnect();
    CP21101->disconnect(this);
    for (int i = 0; i < DockFormCount; ++i)
        FCommander->SetReceiver(i, {});
    const std::array<QPointer<TDockableForm>, DockFormCount> mine = {
        FfrmTrend.data(), FfrmSave.data(), FfrmSetting.data(),
        FfrmChart.data(), FfrmLCD.data(),  FfrmRecord.data()};
    // The journal goes first: it is closed and complete before the table goes.
    delete FJournalControl;
    for (const auto& form : mine)
        delete form.data();
}

TfrmLCD* TMainForm::frmLCD() const {
    return FfrmLCD.data();
}
TfrmRecord* TMainForm::frmRecord() const {
    return FfrmRecord.data();
}
TfrmSetting* TMainForm::frmSetting() const {
    return FfrmSetting.data();
}
TfrmChart* TMainForm::frmChart() const {
    return FfrmChart.data();
}
TfrmSave* TMainForm::frmSave() const {
    return FfrmSave.data();
}
TfrmTrend* TMainForm::frmTrend() const {
    return FfrmTrend.data();
}

TDockPanel* TMainForm::LeftDockPanel() const {
    return FDockArea->LeftDockPanel();
}
TDockPanel* TMainForm::BottomDockPanel() const {
    return FDockArea->BottomDockPanel();
}
TDockPanel* TMainForm::Panel1() const {
    return FDockArea->Panel1();
}

void TMainForm::CreateActions() {
    auto make = [this](const QString& caption, const char* category, int tag, QIcon icon) {
        auto* a = new QAction(icon, caption, this);
        a->setProperty("category", QString::fromLatin1(category));
        a->setData(tag);
        return a;
    };
    ActionExit = make(QStringLiteral("E&xit"), "File", 0,
                      ActionIcon(this, "application-exit", QStyle::SP_DialogCloseButton));
    ActionConnect = make(QStringLiteral("   &Connect   "), "Device", 0,
                         ActionIcon(this, "network-wired", QStyle::SP_DriveNetIcon));
    ActionViewLCD = make(QStringLiteral("&LCD"), "View", 0,
                         ActionIcon(this, "utilities-system-monitor", QStyle::SP_ComputerIcon));
    ActionViewRecord =
        make(QStringLiteral("&Record"), "View", 1,
             ActionIcon(this, "x-office-spreadsheet", QStyle::SP_FileDialogListView));
    ActionSetting = make(QStringLiteral("Setting"), "View", 2,
                         ActionIcon(this, "preferences-other", QStyle::SP_FileDialogDetailedView));
    ActionViewChart =
        make(QStringLiteral("Chart"), "View", 3,
             ActionIcon(this, "x-office-presentation", QStyle::SP_FileDialogContentsView));
    ActionOptions = make(QStringLiteral("&Options"), "File", 0,
                         ActionIcon(this, "preferences-system", QStyle::SP_FileDialogInfoView));
    ActionHelpUserManual = make(QStringLiteral("User &Manual"), "Help", 0,
                                ActionIcon(this, "help-contents", QStyle::SP_DialogHelpButton));
    ActionOpenLogFolder = make(QStringLiteral("Open log &folder"), "File", 0,
                               ActionIcon(this, "folder-open", QStyle::SP_DirOpenIcon));
    ActionResetLayout = make(QStringLiteral("Reset layout"), "View", 0,
                             ActionIcon(this, "view-restore", QStyle::SP_BrowserReload));
    connect(ActionResetLayout, &QAction::triggered, this, &TMainForm::ActionResetLayoutExecute);

    ActionConnect->setCheckable(true);
    for (QAction* a : {ActionViewLCD, ActionViewRecord, ActionSetting, ActionViewChart}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, &TMainForm::ViewWindowExecute);
    }
    connect(ActionExit, &QAction::triggered, this, &TMainForm::ActionExitExecute);
    connect(ActionConnect, &QAction::triggered, this, &TMainForm::ActionConnectExecute);
    connect(ActionOptions, &QAction::triggered, this, &TMainForm::ActionOptionsExecute);
    connect(ActionOpenLogFolder, &QAction::triggered, this,
            [this] { FJournalControl->OpenLogFolder(); });
    connect(ActionHelpUserManual, &QAction::triggered, this,
            &TMainForm::ActionHelpUserManualExecute);
}

void TMainForm::CreateMenusAndToolBar() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(ActionOptions);
    miRecentLogs = file->addMenu(QStringLiteral("Recent &logs"));
    miRecentLogs->setObjectName(QStringLiteral("miRecentLogs"));
    connect(miRecentLogs, &QMenu::aboutToShow, this,
            [this] { FJournalControl->FillRecentMenu(miRecentLogs); });
    file->addAction(ActionOpenLogFolder);
    file->addSeparator();
    file->addAction(ActionExit);
    QMenu* device = menuBar()->addMenu(QStringLiteral("&Device"));
    device->addAction(ActionConnect);
    if (FSimMeter) {
        ActionSimMeter = device->addAction(QStringLiteral("Simulated meter\u2026"));
        connect(ActionSimMeter, &QAction::triggered, this, &TMainForm::ActionSimMeterExecute);
    }
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addActions({ActionViewLCD, ActionViewRecord, ActionViewChart, ActionSetting});
    view->addSeparator();
    view->addAction(ActionResetLayout);
    menuBar()->addMenu(QStringLiteral("&Help"))->addAction(ActionHelpUserManual);

    ToolBar1 = new QToolBar(QStringLiteral("Main toolbar"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addActions({ActionConnect, ActionOptions, ActionExit});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ActionViewLCD, ActionViewRecord, ActionViewChart, ActionSetting});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionHelpUserManual);
    MakeToolBarTogglesTrigger(ToolBar1);
    NameToolBarOverflowButton(ToolBar1);
    // The connect button keeps the width of its longer caption, so that the
    // buttons to its right do not move when the caption changes.
    const int connectWidth =
        ToolBar1->fontMetrics().horizontalAdvance(QStringLiteral("Disconnect")) + 16;
    for (QAction* a : ToolBar1->actions()) {
        if (QWidget* b = ToolBar1->widgetForAction(a); b && !a->isSeparator()) {
            b->setMinimumSize(a == ActionConnect ? std::max(66, connectWidth) : 66, 44);
            // The caption without its accelerator marks and padding.
            b->setToolTip(a->text().remove(QLatin1Char('&')).trimmed());
        }
    }
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Second band of the top bar: the device list, shown with two bridges or more.
    addToolBarBreak(Qt::TopToolBarArea);
    FDeviceBar = new QToolBar(QStringLiteral("Bridges"), this);
    FDeviceBar->setObjectName(QStringLiteral("DeviceBar"));
    FDeviceBar->setMovable(false);
    FDeviceBar->setFloatable(false);
    cbbDevices = new QComboBox(FDeviceBar);
    cbbDevices->setObjectName(QStringLiteral("cbbDevices"));
    cbbDevices->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbbDevices->setMinimumWidth(160);
    cbbDevices->setToolTip(QStringLiteral("Bridge to connect to"));
    // The label names the list for a screen reader too, which reads a
    // combo box by its label and its current item.
    auto* bridgeLabel = new QLabel(QStringLiteral("&Bridge: "), FDeviceBar);
    bridgeLabel->setBuddy(cbbDevices);
    FDeviceBar->addWidget(bridgeLabel);
    FDeviceBar->addWidget(cbbDevices);
    NameToolBarOverflowButton(FDeviceBar);
    addToolBar(Qt::TopToolBarArea, FDeviceBar);
    connect(cbbDevices, &QComboBox::currentIndexChanged, this, &TMainForm::cbbDevicesChange);
}

void TMainForm::EnterDockForm(int index, TDockableForm* form) {
    form->SetCommander(FCommander.get());
    form->SetTag(index);
    DockForms[static_cast<size_t>(index)] = form;
    FCommander->SetReceiver(
        index, [form](const uint8_t* data, uint32_t size) { form->Receive(data, size); });
    form->installEventFilter(this);
}

void TMainForm::CreateToolWindows() {
    // Creation order: record table, LCD panel, chart, setting window, then the
    // two browsers, which the setting window opens later.
    FfrmRecord = new TfrmRecord(this);
    EnterDockForm(1, FfrmRecord);
    FfrmLCD = new TfrmLCD(this);
    EnterDockForm(0, FfrmLCD);
    FfrmChart = new TfrmChart(this);
    EnterDockForm(3, FfrmChart);
    FfrmSetting = new TfrmSetting(this);
    EnterDockForm(2, FfrmSetting);
    FfrmSave = new TfrmSave(this);
    EnterDockForm(4, FfrmSave);
    FfrmTrend = new TfrmTrend(this);
    EnterDockForm(5, FfrmTrend);
    PlaceToolWindows();

    // The windows that talk to each other directly.
    FfrmLCD->SetSettingWindow(FfrmSetting);
    FfrmRecord->SetChartWindow(FfrmChart);
    FfrmChart->SetRecordWindow(FfrmRecord);
    FfrmRecord->SetMessageBoxes(FToolWindowBoxes.get());
    FfrmSave->SetMessageBoxes(FToolWindowBoxes.get());
    FfrmTrend->SetDialogs(FToolWindowBoxes.get());
    // The tool windows' own toolbars get the same screen-reader care as the
    // main window's.
    for (TDockableForm* form : DockForms)
        for (QToolBar* bar : form->findChildren<QToolBar*>()) {
            MakeToolBarTogglesTrigger(bar);
            NameToolBarOverflowButton(bar);
        }
    FSettingLinks = LinkSettingWindow(*FfrmSetting, FCommander.get(), FfrmLCD, FfrmRecord, FfrmSave,
                                      FfrmTrend, *FDialogs);
}

void TMainForm::CreateStatusBar() {
    StatusBar1 = new TMainStatusBar(this);
    setStatusBar(StatusBar1);
    RecordModel* rows = FfrmRecord->Model();
    auto showRows = [this] { StatusBar1->SetRows(FfrmRecord->RecordCount()); };
    connect(rows, &QAbstractItemModel::rowsInserted, StatusBar1, showRows);
    connect(rows, &QAbstractItemModel::rowsRemoved, StatusBar1, showRows);
    connect(rows, &QAbstractItemModel::modelReset, StatusBar1, showRows);
    showRows();
    connect(FfrmRecord, &TfrmRecord::RowLimitReached, StatusBar1,
            &TMainStatusBar::SetRowLimitReached);
    connect(FfrmRecord, &TfrmRecord::FollowingChanged, StatusBar1, &TMainStatusBar::SetFollowing);
    StatusBar1->SetRowLimitReached(FfrmRecord->IsRowLimitReached());
}

void TMainForm::ShowRowLimit() {
    StatusBar1->SetRowLimit(FfrmRecord->Record_IsInfinite() ? 0 : FfrmRecord->Record_Points());
}

void TMainForm::PlaceToolWindows() {
    FfrmRecord->ManualDock(LeftDockPanel(), TDockAlign::Client);
    FfrmRecord->show();
    FfrmLCD->ManualDock(LeftDockPanel(), TDockAlign::Top);
    FfrmLCD->show();
    FfrmChart->ManualDock(Panel1(), TDockAlign::Client);
    FfrmChart->show();
    FfrmSetting->ManualDock(Panel1(), TDockAlign::Top);
    FfrmSetting->show();
    LeftDockPanel()->ResetBounds();
    Panel1()->ResetBounds();
    FfrmSave->hide();
    FfrmTrend->hide();
}

QList<std::pair<QString, TDockableForm*>> TMainForm::NamedDockForms() const {
    // Names in the layout file; they must stay the same from version to version.
    static const char* const names[DockFormCount] = {"LCD",   "Record", "Setting",
                                                     "Chart", "Save",   "Trend"};
    QList<std::pair<QString, TDockableForm*>> forms;
    for (int i = 0; i < DockFormCount; ++i)
        forms.append({QString::fromLatin1(names[i]), DockForms[size_t(i)].data()});
    return forms;
}

bool TMainForm::SaveLayout() {
    QJsonObject layout = SaveDockLayout(*FDockArea, NamedDockForms());
    layout[QLatin1String("mainWindow")] = QString::fromLatin1(saveGeometry().toBase64());
    const QByteArray text = QJsonDocument(layout).toJson(QJsonDocument::Indented);
    if (const auto error = FLayoutFile.SaveBytes(text)) {
        FDialogs->Warning(this, *error);
        return false;
    }
    return true;
}

bool TMainForm::RestoreLayout() {
    QString warning;
    const QByteArray text = FLayoutFile.LoadBytes(&warning);
    WarnOnce(warning);
    if (text.isEmpty())
        return false;
    // Our own file: a broken one (an old version, a crash while writing it by
    // other means, an edit) is not worth a message; the start-up layout stays.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject layout = doc.object();
    const QByteArray geometry =
        QByteArray::fromBase64(layout.value(QLatin1String("mainWindow")).toString().toLatin1());
    // Qt puts a window saved on a screen that is gone back onto one that is there.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (!RestoreDockLayout(*FDockArea, NamedDockForms(), layout)) {
        return false;
    }
    ActionViewUpdate();
    return true;
}

void TMainForm::ActionResetLayoutExecute() {
    ClearDockLayout(*FDockArea, NamedDockForms());
    PlaceToolWindows();
    // What a start-up gives once the window is shown: the left panel 400 wide.
    FDockArea->FormResize();
    ActionViewUpdate();
}

void TMainForm::WarnOnce(const QString& text) {
    if (text.isEmpty() || FWarningsShown.contains(text))
        return;
    FWarningsShown << text;
    FDialogs->Warning(this, text);
}

bool TMainForm::SendHook(const uint8_t* Data, uint32_t Size) {
    uint32_t written = 0;
    return CP21101->Transmit(Data, Size, written);
}

void TMainForm::RefreshDevices() {
    // The bridge in use, or else the one chosen, stays selected while listed.
    const QString keep = CP21101->Connected() ? CP21101->Serial() : CP21101->DeviceName();
    QStringList serials;
    for (const QString& entry : CP21101->Devices())
        serials << entry.section(QLatin1Char('='), 0, 0);
    serials.sort(Qt::CaseInsensitive);
    {
        const QSignalBlocker block(cbbDevices);
        cbbDevices->clear();
        cbbDevices->addItems(serials);
    }
    if (!serials.isEmpty()) {
        const int index = std::max<int>(0, int(serials.indexOf(keep)));
        cbbDevices->setCurrentIndex(index);
        CP21101->SetDeviceName(serials.at(index));
    } else {
        CP21101->SetDeviceName(QString());
    }
    // The whole band goes with the combo box, so that no empty strip remains.
    FDeviceBar->setVisible(cbbDevices->count() > 1);
    ActionConnectUpdate();
}

void TMainForm::cbbDevicesChange(int index) {
    if (index >= 0)
        CP21101->SetDeviceName(cbbDevices->itemText(index));
}

void TMainForm::ActionConnectUpdate() {
    const bool connected = CP21101->Connected();
    ActionConnect->setEnabled(cbbDevices->count() > 0);
    ActionConnect->setChecked(connected);
    ActionConnect->setText(connected ? QStringLiteral("Dis&connect") : QStringLiteral("&Connect"));
}

void TMainForm::ActionConnectExecute() {
    if (FReconnect->Waiting()) {
        // The user takes over from the wait for a lost bridge.
        FReconnect->Cancel();
        statusBar()->clearMessage();
    }
    if (!CP21101->Connected()) {
        // A connection the user starts logs into a journal of its own; one
        // restored by itself goes on in the same.
        FJournalControl->NewConnection();
        // The bridge reports a platform failure (no read thread) by throwing;
        // out of a slot that would end the program, so the user is told instead.
        try {
            CP21101->Connect();
        } catch (const std::exception& e) {
            FDialogs->Warning(this, QString::fromUtf8(e.what()));
        }
    } else {
        FCommander->CMD_GetData(true);
        CP21101->Disconnect();
        FJournalControl->ConnectionEnded();
    }
    ActionConnectUpdate();
}

void TMainForm::CP21101Connect() {
    FCommander->CMD_GetData(false);
    // A new connection starts with an empty unit and read-out.
    FfrmChart->SetConnected(true);
    FfrmRecord->SetRuning(true);
    // The device name is the one just opened; choosing another in the list
    // while connected changes it without changing the connection.
    StatusBar1->SetConnection(CP21101->DeviceName());
    ActionConnectUpdate();
}

void TMainForm::CP21101Disconnect() {
    // A frame cut off by the disconnection must not swallow the first bytes
    // of the next connection.
    FCommander->ResetReceiveState();
    FfrmChart->SetConnected(false);
    FfrmRecord->SetRuning(false);
    // The last reading of the meter must not stay on show as if it were live.
    FfrmLCD->ShowDisconnected();
    StatusBar1->SetConnection({});
    ActionConnectUpdate();
    // Bridges plugged in meanwhile show up now.
    RefreshDevices();
}

void TMainForm::CP21101ReceiveData(const uint8_t* Data, uint32_t Len) {
    FCommander->Receive(Data, Len);
}

void TMainForm::CP21101Removal() {
    // The bridge in use may only have dropped out for a moment: wait for it
    // with a notice instead of a box that stops the user.
    if (CP21101->Connected() && FReconnect->Lost(CP21101->Serial())) {
        statusBar()->showMessage(TBridgeReconnect::WaitingText(CP21101->Serial()));
        RefreshDevices();
        return;
    }
    ShowRemovalMessage();
}

void TMainForm::ShowRemovalMessage() {
    FDialogs->Information(
        this,
        QStringLiteral("Interface cable is not connected properly, please check and re-try."));
    RefreshDevices();
}

void TMainForm::CP21101Arrival() {
    RefreshDevices();
    FReconnect->DevicesChanged();
}

void TMainForm::CP21101DeviceChange() {
    RefreshDevices();
    FReconnect->DevicesChanged();
}

void TMainForm::ShowAccessDenied(const QString& text) {
    if (FPermissionHintShown)
        return;
    FPermissionHintShown = true;
    FDialogs->Warning(this, text);
}

void TMainForm::ActionViewUpdate() {
    for (QAction* a : {ActionViewLCD, ActionViewRecord, ActionSetting, ActionViewChart}) {
        TDockableForm* w = DockForms[static_cast<size_t>(a->data().toInt())];
        a->setChecked(w && ShownInHost(w));
    }
}

void TMainForm::ViewWindowExecute() {
    if (auto* a = qobject_cast<QAction*>(sender()))
        ViewWindow(a->data().toInt());
}

void TMainForm::ViewWindow(int tag) {
    TDockableForm* w = DockForms[static_cast<size_t>(tag)];
    if (!w)
        return;
    if (ShownInHost(w))
        w->hide();
    else
        // Brings it back where it sits: its tab host (page made current), its
        // hidden conjoin host (caption refreshed), its collapsed main-window
        // panel, or simply shown.
        ShowDockableForm(w);
    ActionViewUpdate();
}

TfrmSimMeter* TMainForm::frmSimMeter() const {
    return FfrmSimMeter.data();
}

void TMainForm::ActionSimMeterExecute() {
    if (!FSimMeter)
        return;
    if (!FfrmSimMeter)
        FfrmSimMeter = new TfrmSimMeter(FSimMeter, this);
    FfrmSimMeter->show();
    FfrmSimMeter->raise();
    FfrmSimMeter->activateWindow();
}

QStringList TMainForm::ManualFolders() const {
    return {QDir::toNativeSeparators(FProgramDir), QDir::toNativeSeparators(FDocDir)};
}

void TMainForm::ActionHelpUserManualExecute() {
    const QString name = QStringLiteral("User Manual.pdf");
    // Next to the program first (a build folder or an unpacked copy), then where
    // the package installs it. A missing viewer is the desktop's to report.
    for (const QString& folder : ManualFolders()) {
        const QString path = QDir(QDir::fromNativeSeparators(folder)).filePath(name);
        if (QFileInfo(path).isFile()) {
            FDialogs->OpenDocument(path);
            return;
        }
    }
    FDialogs->Warning(this, QStringLiteral("The user manual \"%1\" was not found. Looked in:\n%2")
                                .arg(name, ManualFolders().join(QLatin1Char('\n'))));
}

void TMainForm::ActionExitExecute() {
    close();
}

void TMainForm::LoadConfig() {
    QString warning;
    const TRecordConfig c = FConfig.Load(&warning);
    WarnOnce(warning);
    FfrmRecord->SetRecord_IsInfinite(c.IsInfinite);
    FfrmRecord->SetRecord_Points(c.Points);
    FfrmRecord->SetRate(c.Rate);
    FfrmRecord->SetIsSkipRepeat(c.IsSkipRepeat);
    FJournalControl->Apply(FConfig.LoadJournal());
    ShowRowLimit();
    SetAutoReconnect(FConfig.LoadAutoReconnect());
}

void TMainForm::SetAutoReconnect(bool on) {
    const bool waiting = FReconnect->Waiting();
    FReconnect->SetEnabled(on);
    if (waiting && !FReconnect->Waiting())
        statusBar()->clearMessage(); // turned off: the notice would wait forever
}

bool TMainForm::SaveConfig() {
    TRecordConfig c;
    c.IsInfinite = FfrmRecord->Record_IsInfinite();
    c.Points = FfrmRecord->Record_Points();
    c.Rate = FfrmRecord->Rate();
    c.IsSkipRepeat = FfrmRecord->IsSkipRepeat();
    if (const auto error = FConfig.Save(c, FReconnect->Enabled())) {
        FDialogs->Warning(this, *error);
        return false;
    }
    FSetting = FConfig.WritePath();
    return true;
}

void TMainForm::ActionOptionsExecute() {
    TfrmOptions dlg(this);
    // The file may have been edited since start-up: it is what the dialog shows.
    LoadConfig();
    TRecordConfig c;
    c.Points = FfrmRecord->Record_Points();
    c.IsInfinite = FfrmRecord->Record_IsInfinite();
    c.Rate = FfrmRecord->Rate();
    c.IsSkipRepeat = FfrmRecord->IsSkipRepeat();
    dlg.SetConfig(c);
    dlg.SetJournalConfig(FJournalControl->Config(), FJournalControl->DefaultFolder());
    dlg.SetAutoReconnect(FReconnect->Enabled());
    if (FDialogs->Exec(dlg) != QDialog::Accepted)
        return;
    const TRecordConfig chosen = dlg.Config();
    FfrmRecord->SetRecord_Points(chosen.Points);
    FfrmRecord->SetRecord_IsInfinite(chosen.IsInfinite);
    FfrmRecord->SetRate(chosen.Rate);
    FfrmRecord->SetIsSkipRepeat(chosen.IsSkipRepeat);
    ShowRowLimit();
    SetAutoReconnect(dlg.AutoReconnect());
    FJournalControl->Apply(dlg.JournalConfig());
    // One warning is enough when the file cannot be written.
    if (SaveConfig()) {
        if (const auto error = FConfig.SaveJournal(dlg.JournalConfig()))
            FDialogs->Warning(this, *error);
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose: the meter stops streaming and the bridge is released; a
    // command while disconnected simply fails at the bridge.
    FCommander->CMD_GetData(true);
    CP21101->Disconnect();
    FJournalControl->ConnectionEnded();
    if (FKeepLayout)
        SaveLayout();
    QMainWindow::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        ActionViewUpdate();
    return QMainWindow::eventFilter(watched, event);
}
