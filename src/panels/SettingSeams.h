#pragma once

// What the setting window reaches outside its own folder, as small
// interfaces the main window fills in: the user's answers to message boxes
// and modal dialogs, and the two browsers that the save-count and
// trend-count replies open. Tests put scripted stand-ins in their place.

#include <QString>

class QDialog;
class QLineEdit;
class QTimer;
class QWidget;
class TDockableForm;

// Message boxes and modal dialogs of the setting window.
class TSettingDialogs {
public:
    virtual ~TSettingDialogs() = default;
    // An information box with an OK button.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // Runs a modal dialog; QDialog::Accepted or Rejected.
    virtual int Exec(QDialog& dialog) = 0;
};

// The real boxes and dialogs.
class TQtSettingDialogs : public TSettingDialogs {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    int Exec(QDialog& dialog) override;
};

// The saved-readings browser, as the save-count reply drives it.
class TSaveBrowserLink {
public:
    virtual ~TSaveBrowserLink() = default;
    virtual TDockableForm* Window() const = 0;
    virtual void SetSaveCount(int count) = 0;
    // Readings shown on one page.
    virtual int PagePoints() const = 0;
    // The records edit and the record timer, which starts the fetching.
    virtual QLineEdit* edtRecords() const = 0;
    virtual QTimer* tmrRecord() const = 0;
};

// The trend browser, as the trend-count reply drives it.
class TTrendBrowserLink {
public:
    virtual ~TTrendBrowserLink() = default;
    virtual TDockableForm* Window() const = 0;
    virtual int Count() const = 0;
    virtual void SetCount(int count) = 0;
    virtual int CurrIndex() const = 0;
    virtual void SetCurrIndex(int index) = 0;
    virtual void SetSampleReadIndex(int index) = 0;
};
