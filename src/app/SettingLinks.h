#pragma once

// The setting window's links to the rest of the program, filled in by the
// main window: the user's answers come from the main window's dialogs, and
// the count replies drive the saved-readings and trend browsers.

#include "SettingSeams.h"

#include <QPointer>
#include <memory>

class TCommander;
class TUserDialogs;
class TfrmLCD;
class TfrmRecord;
class TfrmSave;
class TfrmSetting;
class TfrmTrend;

class TSettingDialogsOf : public TSettingDialogs {
public:
    explicit TSettingDialogsOf(TUserDialogs& dialogs) : FDialogs(dialogs) {}
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    int Exec(QDialog& dialog) override;

private:
    TUserDialogs& FDialogs;
};

class TSaveBrowserOf : public TSaveBrowserLink {
public:
    explicit TSaveBrowserOf(TfrmSave* browser) : FBrowser(browser) {}
    TDockableForm* Window() const override;
    void SetSaveCount(int count) override;
    int PagePoints() const override;
    QLineEdit* edtRecords() const override;
    QTimer* tmrRecord() const override;

private:
    QPointer<TfrmSave> FBrowser;
};

class TTrendBrowserOf : public TTrendBrowserLink {
public:
    explicit TTrendBrowserOf(TfrmTrend* browser) : FBrowser(browser) {}
    TDockableForm* Window() const override;
    int Count() const override;
    void SetCount(int count) override;
    int CurrIndex() const override;
    void SetCurrIndex(int index) override;
    void SetSampleReadIndex(int index) override;

private:
    QPointer<TfrmTrend> FBrowser;
};

// The links of one setting window; they must outlive it.
struct TSettingLinks {
    std::unique_ptr<TSettingDialogsOf> Dialogs;
    std::unique_ptr<TSaveBrowserOf> SaveBrowser;
    std::unique_ptr<TTrendBrowserOf> TrendBrowser;
};

// Connects the setting window to the protocol object, the LCD panel, the
// record table's compare flag, the dialogs and the two browsers.
std::unique_ptr<TSettingLinks> LinkSettingWindow(TfrmSetting& setting, TCommander* commander,
                                                 TfrmLCD* lcd, TfrmRecord* record, TfrmSave* save,
                                                 TfrmTrend* trend, TUserDialogs& dialogs);
