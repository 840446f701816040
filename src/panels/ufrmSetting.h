#pragma once

// The setting window: drives the meter. One tab page per measuring function,
// of which only the page of the function the meter reports is visible; the
// page offers that function's sub-modes (radio buttons) and ranges (a
// drop-down list). A toolbar holds Hold, MaxMin and Rel and two drop-down
// menus, one for single saved readings and one for trend recordings. The LCD
// panel keeps the window in step with every measurement packet, and the
// window reads the LCD panel's state to enable its commands.
//
// Commands leave through a CommandPacer, so that the meter gets its time
// between them (500 ms after a mode change, 100 ms after a range change,
// 600 ms and 500 ms around the count requests) while the window stays
// responsive.

#include "SettingSeams.h"
#include "uDockForm.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CommandPacer;
class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TfrmLCD;

class TfrmSetting : public TDockableForm {
    Q_OBJECT
public:
    // Tag of the "Max Min" page; function pages carry their function code.
    static constexpr int kMaxMinPageTag = -1;
    // Waits of the meter after a command, in milliseconds.
    static constexpr int kModeChangeWait = 500;
    static constexpr int kRangeChangeWait = 100;
    static constexpr int kStopStreamWait = 600;
    static constexpr int kCountRequestWait = 500;

    explicit TfrmSetting(QWidget* owner = nullptr);
    ~TfrmSetting() override;

    // --- Links, set by the main window (each may stay unset) ---
    // Gives the protocol object and takes its count replies.
    void AttachCommander(TCommander* commander);
    // The LCD panel whose flags enable the commands and preset the Rel dialog.
    void SetLcdWindow(TfrmLCD* lcd);
    // The compare flag of the latest packet as the live record table holds it;
    // without it the LCD panel's.
    void SetCompSource(std::function<bool()> comp) { FCompSource = std::move(comp); }
    // Message boxes and modal dialogs; without it the real ones.
    void SetDialogs(TSettingDialogs* dialogs) { FDialogs = dialogs; }
    void SetSaveBrowser(TSaveBrowserLink* browser) { FSaveBrowser = browser; }
    void SetTrendBrowser(TTrendBrowserLink* browser) { FTrendBrowser = browser; }
    CommandPacer* Pacer() const { return FPacer; }

    // --- Called by the LCD panel ---
    // Shows the page of the reported function and checks the reported
    // sub-mode. Does nothing while max/min mode is on.
    void ChangeMeasureCode(std::uint16_t MeasureCode);
    // Shows the reported range in the current page's range box ("Auto" when
    // automatic ranging is on). Does nothing while max/min mode is on.
    void ChangeRange(std::uint8_t ARange, bool AAuto);

    // The active page's range box / relative-value edit, or nullptr.
    QComboBox* GetCurrRangeObj() const;
    QLineEdit* GetCurrRelObj() const;
    // The active page's sub-mode buttons, in sub-mode order.
    std::vector<QRadioButton*> CurrModeButtons() const;

    bool Rel() const { return FRel; }
    // Shows or hides the active page's relative-value box with the value.
    void SetRel(bool value);
    QString RelValue() const { return FRelValue; }
    // The text of the relative-value box, when the active page shows one.
    void SetRelValue(const QString& value);
    bool MaxMin() const { return FMaxMin; }
    void SetMaxMin(bool value) { FMaxMin = value; }

    // Makes the "Max Min" page the only visible page and the active one.
    void ShowMaxMinPage();

    std::uint16_t MeasureCode() const { return FMeasureCode; }
    std::uint16_t OriMeasureCode() const { return FOriMeasureCode; }
    std::uint8_t MenuCode() const { return FMenuCode; }
    std::uint8_t FXCode() const { return FFXCode; }
    std::uint8_t Range() const { return FRange; }
    bool Auto() const { return FAuto; }
    std::uint16_t SaveCount() const { return FSaveCount; }
    std::uint16_t TrendCount() const { return FTrendCount; }

    QTabWidget* PageControl() const { return PageControl1; }
    // Tag of the active page; 0 when no page is active.
    int ActivePageTag() const;
    // Tags of the pages whose tab is visible, in page order.
    std::vector<int> VisiblePageTags() const;

    // --- Handlers (public so the main window and tests can run them) ---
    // A sub-mode button was clicked: its tag is the sub-mode.
    void rbtnModeClick(int tag);
    // The user chose an item of the current range box.
    void cbBoxRangeChange(int index);
    void actHoldExecute();
    void actMaxMinExecute();
    void actRelExecute();
    void miSaveClick();
    void miSaveViewClick();
    void miSaveDeleteAllClick();
    void miRecordStartClick();
    void miRecordStopClick();
    void miRecordViewClick();
    void miRecordDeleteAllClick();
    void btnRestartClick();
    void btnMaxMinSaveClick();
    void btnMaxMinExitClick();
    // The enabling rules, run whenever the application is idle.
    void actMaxMinUpdate();
    // Count replies: saved readings (opens the saved-readings browser) and
    // trend recordings (opens the trend browser).
    void SaveCountArrived(int count);
    void TrendCountArrived(int count);

    // Toolbar and menus.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* ToolButton3 = nullptr; // Record
    QToolButton* ToolButton1 = nullptr; // Comp, hidden
    QToolButton* ToolButton2 = nullptr; // MaxMin
    QToolButton* ToolButton4 = nullptr; // Hold
    QToolButton* btnRel = nullptr;
    QMenu* pmSave = nullptr;
    QMenu* pmRecord = nullptr;
    QAction* actComp = nullptr;
    QAction* actMaxMin = nullptr;
    QAction* actHold = nullptr;
    QAction* actRel = nullptr;
    QAction* actTrend = nullptr;
    QAction* miSave = nullptr;
    QAction* miSaveView = nullptr;
    QAction* miSaveDeleteAll = nullptr;
    QAction* miRecordStart = nullptr;
    QAction* miRecordStop = nullptr;
    QAction* miRecordView = nullptr;
    QAction* miRecordDeleteAll = nullptr;
    // The "Max Min" page's bar.
    QToolButton* btnRestart = nullptr;
    QToolButton* btnMaxMinSave = nullptr;
    QToolButton* btnMaxMinExit = nullptr;

private:
    struct Page {
        int tag = 0;
        QWidget* sheet = nullptr;
        QGroupBox* modeBox = nullptr;     // the sub-mode buttons
        std::vector<QRadioButton*> modes; // tag = sub-mode, from 1
        QComboBox* rangeBox = nullptr;    // inside the " Range " group box
        QGroupBox* relBox = nullptr;      // the hidden "Rel" group box (Celsius only)
        QLineEdit* relEdit = nullptr;
    };
    struct PageDef;

    void CreateToolBar();
    void CreateMaxMinPage();
    void AddFunctionPage(const PageDef& def);
    void SetActivePage(int index);
    const Page* ActivePage() const;
    // Sends through the pacer: nothing goes out while the meter's last wait runs.
    void Send(std::function<void()> command, int waitAfterMs = 0);
    TSettingDialogs& Dialogs();
    bool CompFlag() const;
    void ShowBrowser(TDockableForm* window);
    void ApplyTrendCount(int count);

    QTabWidget* PageControl1 = nullptr;
    std::vector<Page> FPages;
    int FActivePage = -1;

    CommandPacer* FPacer = nullptr;
    QTimer* FIdleTimer = nullptr;
    QPointer<TfrmLCD> FLCD;
    std::function<bool()> FCompSource;
    TSettingDialogs* FDialogs = nullptr;
    std::unique_ptr<TSettingDialogs> FOwnDialogs;
    TSaveBrowserLink* FSaveBrowser = nullptr;
    TTrendBrowserLink* FTrendBrowser = nullptr;

    std::uint16_t FMeasureCode = 0;
    std::uint16_t FOriMeasureCode = 0;
    std::uint8_t FMenuCode = 0;
    std::uint8_t FFXCode = 0;
    std::uint8_t FRange = 0;
    std::uint8_t FOriRange = 0;
    bool FAuto = false;
    bool FOriAuto = false;
    QString FRelValue;
    bool FRel = false;
    bool FMaxMin = false;
    std::uint16_t FSaveCount = 0;
    std::uint16_t FTrendCount = 0;
};
