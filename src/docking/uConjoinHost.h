#pragma once

// A floating window holding several tool windows side by side, created when one
// is dropped on an edge of another floating window.

#include "uDockFrame.h"
#include "uDockSite.h"

class TConjoinDockHost;

// The tiling inside a conjoin host; it reports to its host.
class TConjoinSite : public TDockSite {
    Q_OBJECT
public:
    explicit TConjoinSite(TConjoinDockHost* host);

protected:
    void DockDrop(TDockableForm* form) override;
    void UnDock(TDockableForm* form, QObject* newTarget) override;
    void ClientClosing(TDockableForm* form) override;
    void ClientShown(TDockableForm* form) override;
    void ClientHidden(TDockableForm* form) override;
    void ClientTitleChanged(TDockableForm* form) override;

private:
    TConjoinDockHost* FHost;
};

class TConjoinDockHost : public TDockHostWindow {
    Q_OBJECT
public:
    explicit TConjoinDockHost(QWidget* owner = nullptr);

    TDockSite* Site() const { return FSite; }
    // Caption := the captions of the visible docked windows, other than exclude,
    // each followed by one blank.
    void UpdateCaption(TDockableForm* exclude = nullptr);
    // Makes control a floating window at its client origin with its undocked size.
    void FloatClient(TDockableForm* control);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TConjoinSite;
    TConjoinSite* FSite;
};
