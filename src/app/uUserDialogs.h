#pragma once

// The one seam between the main window and the user's answers to message
// boxes and modal dialogs, so tests can script them.

#include <QString>
#include <QStringList>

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
    // A question with the given buttons, the first one the default; the
    // index of the button chosen, or -1 when the box was closed without one
    // (which a stand-in without answers also gives).
    virtual int Choose(QWidget* parent, const QString& text, const QStringList& buttons) {
        Q_UNUSED(parent);
        Q_UNUSED(text);
        Q_UNUSED(buttons);
        return -1;
    }
};

// The real boxes and dialogs.
class TQtUserDialogs : public TUserDialogs {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    int Exec(QDialog& dialog) override;
    void OpenDocument(const QString& path) override;
    int Choose(QWidget* parent, const QString& text, const QStringList& buttons) override;
};
