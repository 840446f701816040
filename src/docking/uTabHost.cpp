/*
 * Shows dockable forms' frames as the pages of one tab widget in a floating dock window. Insert
 * and Remove move a form's frame in and out, set the form's FTabHost back-pointer, and keep the
 * window title on the current page's caption. An event filter on the tab bar turns a left press
 * and a move past the drag distance into a drag of that page's frame, which ends on release or is
 * cancelled by Escape. When a removal leaves one page, the host closes itself through the event
 * queue, and its close handler floats the last form and deletes the host.
 */
#include "uTabHost.h"

#include "uDockForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The tab widget sits in a holder with 2-pixel margins and takes all stretch in the host layout.
TTabDockHost::TTabDockHost(QWidget* owner) : TDockHostWindow(owner) {
    setObjectName(QStringLiteral("TabDockHost"));
    setWindowTitle(QStringLiteral("TabDockHost"));
    resize(492, 275);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    FPages->setDocumentMode(true);
    auto* pageHolder = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageHolder);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->addWidget(FPages);
    HostLayout()->addWidget(pageHolder, 1);
    // The filter sees the tab bar's mouse and key events before the bar does, so a tab drag can be
    // taken over.
    FPages->tabBar()->installEventFilter(this);

    connect(FPages, &QTabWidget::currentChanged, this, &TTabDockHost::UpdateHostCaption);
}

// Pages whose widget is not a TDockFrame with a form are skipped, so this list can be shorter than
// DockClientCount, which counts every page.
QList<TDockableForm*> TTabDockHost::DockClients() const {
    QList<TDockableForm*> clients;
    for (int i = 0; i < FPages->count(); ++i) {
        if (auto* frame = qobject_cast<TDockFrame*>(FPages->widget(i)); frame && frame->Form())
            clients << frame->Form();
    }
    return clients;
}

int TTabDockHost::DockClientCount() const {
    return FPages->count();
}

QRect TTabDockHost::DockPreviewRect() const {
    // The whole page control, tabs included, in screen coordinates.
    return QRect(FPages->mapToGlobal(QPoint(0, 0)), FPages->size());
}

// The frame's own caption bar is hidden because the tab shows the caption; a hidden form gets a
// hidden tab and does not become current.
void TTabDockHost::Insert(TDockableForm* form) {
    TDockFrame* frame = form->Frame();
    frame->setContentsMargins(0, 0, 0, 0);
    frame->SetCaptionBarVisible(false);
    const int index = FPages->addTab(frame, form->Caption());
    frame->show();
    form->FTabHost = this;
    FPages->setTabVisible(index, !form->isHidden());
    if (!form->isHidden())
        FPages->setCurrentIndex(index);
    UpdateHostCaption();
}

void TTabDockHost::Remove(TDockableForm* form, QObject* newTarget) {
    const int index = FPages->indexOf(form->Frame());
    if (index < 0)
        return;
    // With two pages and a form that is not coming back to this host, the removal leaves one page;
    // the close is queued so it runs after removeTab, and the QPointer skips it if the host is
    // gone by then.
    if (FPages->count() == 2 && newTarget != this) {
        // The last page left behind is floated when the host closes.
        QPointer<TTabDockHost> host = this;
        QMetaObject::invokeMethod(
            this,
            [host] {
                if (host)
                    host->close();
            },
            Qt::QueuedConnection);
    }
    FPages->removeTab(index);
    form->FTabHost = nullptr;
    form->Frame()->hide();
    // Unparented so that deleting the host does not delete the frame with it.
    form->Frame()->setParent(nullptr);
    UpdateHostCaption();
}

// Showing a form selects its tab and brings the host up; hiding one hides the host only once every
// client is hidden.
void TTabDockHost::ClientVisibilityChanged(TDockableForm* form) {
    const int index = FPages->indexOf(form->Frame());
    if (index < 0)
        return;
    const bool visible = !form->isHidden();
    FPages->setTabVisible(index, visible);
    if (visible) {
        FPages->setCurrentIndex(index);
        if (isHidden())
            show();
        raise();
        return;
    }
    for (TDockableForm* client : DockClients()) {
        if (!client->isHidden())
            return;
    }
    hide();
}

void TTabDockHost::ClientTitleChanged(TDockableForm* form) {
    const int index = FPages->indexOf(form->Frame());
    if (index >= 0)
        FPages->setTabText(index, form->Caption());
    UpdateHostCaption();
}

void TTabDockHost::UpdateHostCaption() {
    // When the current page has no form, for example index -1 after the last tab goes, the title
    // stays as it was.
    if (auto* frame = qobject_cast<TDockFrame*>(FPages->currentWidget()); frame && frame->Form())
        setWindowTitle(frame->Form()->Caption());
}

void TTabDockHost::closeEvent(QCloseEvent* event) {
    // With two or more pages the close only hides the host, which stays alive; with one the
    // remaining form is floated first, and deleteLater is used because this runs inside the host's
    // own event.
    event->accept();
    if (FPages->count() <= 1) {
        if (FPages->count() == 1) {
            TDockableForm* last = DockClients().constFirst();
            last->ManualFloat(last->UndockedFloatRect());
        }
        deleteLater();
    }
}

bool TTabDockHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FPages->tabBar())
        return TDockHostWindow::eventFilter(watched, event);
    QTabBar* bar = FPages->tabBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // tabAt gives -1 off any tab; FPressedTab is then -1 and later moves are ignored.
            FPressedTab = bar->tabAt(mouse->position().toPoint());
            FTabPressPos = mouse->globalPosition().toPoint();
            FTabDragging = false;
            // The form records its undocked position at the press, before any move of this press
            // is handled.
            if (auto* frame = qobject_cast<TDockFrame*>(FPages->widget(FPressedTab));
                frame && frame->Form())
                frame->Form()->RecordUndockedPosition();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // widget(-1) gives null, so a press off the tabs leaves frame null.
        auto* frame = qobject_cast<TDockFrame*>(FPages->widget(FPressedTab));
        if (FPressedTab < 0 || !frame || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint pos = mouse->globalPosition().toPoint();
        if (!FTabDragging) {
            // Short moves stay with the tab bar as a click: with a drag distance of 10, a move of
            // (4, 5) has length 9 and starts nothing.
            if ((pos - FTabPressPos).manhattanLength() < QApplication::startDragDistance())
                break;
            FTabDragging = true;
            // Escape cancels the drag; the tab bar needs the keyboard for that.
            bar->grabKeyboard();
            // The drag starts from the press position, not from the current one.
            frame->BeginDrag(FTabPressPos);
        }
        frame->ContinueDrag(pos);
        // Swallowed: while dragging, the tab bar does not see the moves.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* frame = qobject_cast<TDockFrame*>(FPages->widget(FPressedTab));
        const bool dragging = FTabDragging;
        // State is cleared on every left or other release, drag or not; the keyboard is released
        // only when the drag grabbed it.
        FPressedTab = -1;
        FTabDragging = false;
        if (dragging)
            bar->releaseKeyboard();
        // The tab bar sees the release too, so it does not keep a stale pressed tab.
        if (dragging && frame)
            frame->EndDrag(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        auto* frame = qobject_cast<TDockFrame*>(FPages->widget(FPressedTab));
        // Escape counts only during a drag; it clears the press, gives the keyboard back and is
        // swallowed.
        if (FTabDragging && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            FPressedTab = -1;
            FTabDragging = false;
            bar->releaseKeyboard();
            if (frame)
                frame->CancelDrag();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return TDockHostWindow::eventFilter(watched, event);
}
