#pragma once

// A floating window holding tool windows as tab pages, created when one is dropped
// on the middle of another floating window.

#include "uDockFrame.h"

#include <QList>

class QTabWidget;
class TDockableForm;

class TTabDockHost : public TDockHostWindow {
    Q_OBJECT
public:
    explicit TTabDockHost(QWidget* owner = nullptr);

    QTabWidget* PageControl1() const { return FPages; }
    QList<TDockableForm*> DockClients() const;
    int DockClientCount() const;
    // Screen rectangle proposed for a drop on the page control.
    QRect DockPreviewRect() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TDockableForm;
    void Insert(TDockableForm* form);
    void Remove(TDockableForm* form, QObject* newTarget);
    void ClientVisibilityChanged(TDockableForm* form);
    void ClientTitleChanged(TDockableForm* form);
    void UpdateHostCaption();

    QTabWidget* FPages;
    // A press on a tab: which page, where; a drag starts past the drag distance.
    int FPressedTab = -1;
    QPoint FTabPressPos;
    bool FTabDragging = false;
};
