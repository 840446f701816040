/*
 * Adapters forward the setting window's calls to the user dialogs and to the saved-readings and
 * trend browser forms. LinkSettingWindow builds one adapter of each kind, keeps them in the
 * returned links, and hands them to the setting window with the protocol object, the LCD panel and
 * a source for the compare flag. The browser adapters hold guarded pointers, so Window returns
 * null once a form is destroyed.
 */
#include "SettingLinks.h"

#include "uUserDialogs.h"
#include "ufrmRecord.h"
#include "ufrmSave.h"
#include "ufrmSetting.h"
#include "ufrmTrend.h"

void TSettingDialogsOf::Information(QWidget* parent, const QString& text) {
    FDialogs.Information(parent, text);
}

bool TSettingDialogsOf::Question(QWidget* parent, const QString& text) {
    return FDialogs.Question(parent, text);
}

int TSettingDialogsOf::Exec(QDialog& dialog) {
    return FDialogs.Exec(dialog);
}

TDockableForm* TSaveBrowserOf::Window() const {
    // `data()` is null when the form is gone or none was given.
    return FBrowser.data();
}

void TSaveBrowserOf::SetSaveCount(int count) {
    FBrowser->SetSaveCount(count);
}

int TSaveBrowserOf::PagePoints() const {
    return FBrowser->PagePoints();
}

QLineEdit* TSaveBrowserOf::edtRecords() const {
    return FBrowser->edtRecords();
}

QTimer* TSaveBrowserOf::tmrRecord() const {
    return FBrowser->tmrRecord();
}

TDockableForm* TTrendBrowserOf::Window() const {
    return FBrowser.data();
}

int TTrendBrowserOf::Count() const {
    return FBrowser->Count();
}

void TTrendBrowserOf::SetCount(int count) {
    FBrowser->SetCount(count);
}

int TTrendBrowserOf::CurrIndex() const {
    return FBrowser->CurrIndex();
}

void TTrendBrowserOf::SetCurrIndex(int index) {
    FBrowser->SetCurrIndex(index);
}

void TTrendBrowserOf::SetSampleReadIndex(int index) {
    FBrowser->SetSampleReadIndex(index);
}

std::unique_ptr<TSettingLinks> LinkSettingWindow(TfrmSetting& setting, TCommander* commander,
                                                 TfrmLCD* lcd, TfrmRecord* record, TfrmSave* save,
                                                 TfrmTrend* trend, TUserDialogs& dialogs) {
    auto links = std::make_unique<TSettingLinks>();
    links->Dialogs = std::make_unique<TSettingDialogsOf>(dialogs);
    links->SaveBrowser = std::make_unique<TSaveBrowserOf>(save);
    links->TrendBrowser = std::make_unique<TTrendBrowserOf>(trend);
    setting.AttachCommander(commander);
    setting.SetLcdWindow(lcd);
    // The compare flag as the record table holds it, from the latest packet.
    setting.SetCompSource([r = QPointer<TfrmRecord>(record)] { return r && r->COMP(); });
    setting.SetDialogs(links->Dialogs.get());
    // A missing browser is passed as null instead of its adapter, so the setting window sees it as
    // absent; the adapter is still built and kept in the links.
    setting.SetSaveBrowser(save != nullptr ? links->SaveBrowser.get() : nullptr);
    setting.SetTrendBrowser(trend != nullptr ? links->TrendBrowser.get() : nullptr);
    // The setting window holds raw pointers into these links, so the caller must keep them alive
    // as long as the window.
    return links;
}
