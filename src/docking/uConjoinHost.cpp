#include "uConjoinHost.h"

#include "uDockForm.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TConjoinSite

TConjoinSite::TConjoinSite(TConjoinDockHost* host) : TDockSite(host), FHost(host) {}

void TConjoinSite::DockDrop(TDockableForm* form) {
    // Inside a host the tiling takes drops, not the windows themselves.
    form->SetDockSite(false);
    FHost->UpdateCaption();
}

void TConjoinSite::UnDock(TDockableForm* form, QObject* newTarget) {
    form->SetDockSite(true);
    if (DockClientCount() == 2 && newTarget != this) {
        // The last window left behind is floated when the host closes.
        QPointer<TConjoinDockHost> host = FHost;
        QMetaObject::invokeMethod(
            FHost,
            [host] {
                if (host)
                    host->close();
            },
            Qt::QueuedConnection);
    }
    FHost->UpdateCaption(form);
}

void TConjoinSite::ClientClosing(TDockableForm* form) {
    FHost->UpdateCaption(form);
    // The closing window still counts: at most one means it was the last one shown.
    if (VisibleDockClientCount() <= 1)
        FHost->hide();
}

void TConjoinSite::ClientShown(TDockableForm*) {
    if (FHost->isHidden())
        FHost->show();
    FHost->UpdateCaption();
}

void TConjoinSite::ClientHidden(TDockableForm*) {
    FHost->UpdateCaption();
    if (VisibleDockClientCount() == 0)
        FHost->hide();
}

void TConjoinSite::ClientTitleChanged(TDockableForm*) {
    FHost->UpdateCaption();
}

// ---------------------------------------------------------------- TConjoinDockHost

TConjoinDockHost::TConjoinDockHost(QWidget* owner) : TDockHostWindow(owner) {
    setObjectName(QStringLiteral("ConjoinDockHost"));
    resize(590, 303);
    FSite = new TConjoinSite(this);
    HostLayout()->addWidget(FSite, 1);
}

void TConjoinDockHost::UpdateCaption(TDockableForm* exclude) {
    QString caption;
    for (TDockableForm* form : FSite->DockClients()) {
        if (form != exclude && !form->isHidden())
            caption += form->Caption() + QLatin1Char(' ');
    }
    setWindowTitle(caption);
    // An empty title would fall back to the application name; the bar shows it as is.
    CaptionBar()->SetTitle(caption);
}

void TConjoinDockHost::FloatClient(TDockableForm* control) {
    if (control)
        control->ManualFloat(control->UndockedFloatRect());
}

void TConjoinDockHost::closeEvent(QCloseEvent* event) {
    event->accept();
    if (FSite->DockClientCount() <= 1) {
        if (FSite->DockClientCount() == 1)
            FloatClient(FSite->DockClients().constFirst());
        deleteLater();
    }
}
