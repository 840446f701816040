#pragma once

// The one seam between the main window and the user's answers to message
// boxes and modal dialogs, so tests can script them.

#include <QString>

class QDialog;
class QWidget;

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // An information box with an OK button, centred on parent.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // A warning box with an OK button, for failures the user must know about.
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog& dialog) = 0;
    // Opens a document with the desktop's viewer; failures are not reported.
    virtual void OpenDocument(const QString& path) = 0;
};

// The real boxes and dialogs.
class TQtUserDialogs : public TUserDialogs {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    int Exec(QDialog& dialog) override;
    void OpenDocument(const QString& path) override;
};
