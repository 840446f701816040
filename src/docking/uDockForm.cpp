/*
 * Keeps a tool window and its TDockFrame in step as the window floats, docks into a TDockSite or
 * becomes a page of a TTabDockHost. Every move between these states goes through Detach, which
 * asks the current site or tab host to remove the form, and then through the new holder's Insert
 * or the frame's Float. FSite and FTabHost are written by the site and host classes as friends;
 * both null means floating. Visibility changes are passed to whichever holder the form has, or
 * applied to the floating frame, and title changes are pushed to the caption bar, the frame and
 * the holder.
 */
#include "uDockForm.h"

#include "DockingUtils.h"
#include "uConjoinHost.h"
#include "uDockFrame.h"
#include "uDockSite.h"
#include "uTabHost.h"

#include <QCloseEvent>
#include <QScreen>

// The form is a top-level widget only until the frame constructor re-parents it into the frame's
// layout; the owner goes to the frame, which is the widget that actually floats.
TDockableForm::TDockableForm(QWidget* owner) : QWidget(nullptr) {
    FFrame = new TDockFrame(this, owner);
    // Tool windows are created hidden, like any window, until shown or docked.
    QWidget::setVisible(false);
    // A title change reaches every place that shows the caption: the frame's bar, the frame's
    // window title (only while it floats), and the site or tab host holding the form.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        if (FFrame)
            FFrame->CaptionBar()->SetTitle(title);
        if (FFrame && FFrame->isWindow())
            FFrame->setWindowTitle(title);
        if (FSite)
            FSite->ClientTitleChanged(this);
        if (FTabHost)
            FTabHost->ClientTitleChanged(this);
        emit CaptionChanged(title);
    });
}

TDockableForm::~TDockableForm() {
    // Deleted on its own (not with its frame): leave the site and take the frame along.
    if (FSite)
        FSite->FClients.removeOne(this);
    FSite = nullptr;
    FTabHost = nullptr;
    if (FFrame) {
        // Clearing the frame's back pointer first keeps ~TDockFrame from writing into this form;
        // deleteLater defers the frame's deletion until control returns to the event loop.
        FFrame->FForm = nullptr;
        FFrame->deleteLater();
        FFrame = nullptr;
    }
}

void TDockableForm::Receive(const uint8_t* /*Data*/, uint32_t /*Size*/) {}

TDockSite* TDockableForm::HostDockSite() const {
    return FSite;
}

TDockPanel* TDockableForm::HostDockPanel() const {
    // Non-null only when the site is a main-window panel; a conjoin host's tiling is a
    // TConjoinSite, so it yields null here.
    return qobject_cast<TDockPanel*>(FSite);
}

TConjoinDockHost* TDockableForm::HostConjoin() const {
    if (!FSite)
        return nullptr;
    // TConjoinSite is a child of its TConjoinDockHost, so the host is the site's top-level window;
    // any other top-level window yields null.
    return qobject_cast<TConjoinDockHost*>(FSite->window());
}

TTabDockHost* TDockableForm::HostTab() const {
    return FTabHost;
}

bool TDockableForm::IsFloating() const {
    return !FSite && !FTabHost;
}

void TDockableForm::RecordUndockedPosition() {
    if (!FFrame)
        return;
    // ScreenRect gives the frame's global top-left whether it floats or is a tile, so closeEvent
    // can float a docked window back where its caption was last pressed.
    const QPoint topLeft = FFrame->ScreenRect().topLeft();
    FUndockedLeft = topLeft.x();
    FUndockedTop = topLeft.y();
}

void TDockableForm::Detach(QObject* newTarget) {
    if (!FFrame)
        return;
    if (FSite) {
        FSite->Remove(this, newTarget);
    } else if (FTabHost) {
        FTabHost->Remove(this, newTarget);
    } else {
        // Leaving the floating state: that size is the one to float again with.
        FUndockedSize = FPlaced ? FFrame->size() : NaturalFrameSize();
    }
    // Fallback for a size never set: the frame's size hint, at least 120×80.
    if (!FUndockedSize.isValid() || FUndockedSize.isEmpty())
        FUndockedSize = FFrame->sizeHint().expandedTo(QSize(120, 80));
}

void TDockableForm::ManualDock(TDockSite* site, TDockAlign align, TDockableForm* relativeTo) {
    if (!site || !FFrame || relativeTo == this)
        return;
    // A neighbour in another site cannot be split, so the form then docks along this site's edge
    // instead.
    if (relativeTo && relativeTo->FSite != site)
        relativeTo = nullptr;
    // Detach runs before Insert so the form leaves its old holder first; newTarget lets
    // TConjoinSite tell a re-dock into itself from a real departure and keep its host open.
    Detach(site);
    site->Insert(this, align, relativeTo);
}

void TDockableForm::ManualDock(TTabDockHost* host) {
    // Docking onto the tab host the form already sits in does nothing.
    if (!host || !FFrame || FTabHost == host)
        return;
    Detach(host);
    host->Insert(this);
}

void TDockableForm::ManualFloat(const QRect& screenRect) {
    if (!FFrame)
        return;
    // An already floating form is only moved and resized; it is not detached again.
    if (!IsFloating())
        Detach(nullptr);
    // A floating window accepts drops again, undoing the false that a conjoin site sets when the
    // form is dropped into it.
    FDockSite = true;
    FFrame->Float(screenRect);
    FPlaced = true;
    FUndockedSize = screenRect.size();
    FFrame->setWindowTitle(windowTitle());
    // The frame follows the form's own hidden flag, so a form hidden while docked floats hidden.
    FFrame->setVisible(!isHidden());
}

QSize TDockableForm::NaturalFrameSize() const {
    // WA_Resized is set once the form has been given an explicit size; otherwise its hints are
    // used, at least 120×60.
    const QSize inner = testAttribute(Qt::WA_Resized)
                            ? size()
                            : sizeHint().expandedTo(minimumSizeHint()).expandedTo(QSize(120, 60));
    const int margin = TFramelessWindow::ResizeMargin;
    // Example: an inner 300×200 gives 308×228, a 4-pixel margin on each side plus the 20-pixel
    // caption bar.
    return inner + QSize(2 * margin, TDockCaptionBar::BarHeight + 2 * margin);
}

QRect TDockableForm::UndockedFloatRect() const {
    QSize size = FUndockedSize;
    if (!size.isValid() || size.isEmpty())
        size = FFrame ? FFrame->size() : this->size();
    // The origin is the form's own top-left on screen, below the caption bar, not the frame's
    // corner.
    return QRect(mapToGlobal(QPoint(0, 0)), size);
}

void TDockableForm::setVisible(bool visible) {
    // Comparing the hidden flag before and after skips all notification when the call changed
    // nothing, such as show() on a shown window.
    const bool wasHidden = isHidden();
    QWidget::setVisible(visible);
    if (!FFrame || wasHidden == isHidden())
        return;
    // A tab host handles page visibility itself; the frame is not touched here.
    if (FTabHost) {
        FTabHost->ClientVisibilityChanged(this);
        return;
    }
    if (FSite) {
        // Frames and enclosing splitters are resynced before the site hooks run, so a panel or
        // conjoin host reacting to the change sees the updated layout.
        FSite->SyncFrameVisibility();
        if (visible)
            FSite->ClientShown(this);
        else
            FSite->ClientHidden(this);
        emit FSite->ClientVisibilityChanged(this);
        return;
    }
    if (visible && !FPlaced) {
        // First shown as a floating window: its own size, centred on its owner.
        QRect rect(QPoint(0, 0), NaturalFrameSize());
        const QWidget* owner = FFrame->Owner();
        // Falls back to the centre of the frame's screen when the owner was never given or has
        // been destroyed (FOwner is a QPointer).
        rect.moveCenter(owner ? owner->frameGeometry().center()
                              : FFrame->screen()->availableGeometry().center());
        FFrame->setGeometry(rect);
        FPlaced = true;
    }
    FFrame->setVisible(visible);
    if (visible)
        FFrame->raise();
}

void TDockableForm::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing a window that is not shown changes nothing around it.
    if (isHidden())
        return;
    // The site sees the window while it is still shown, so it can tell whether it was
    // the last visible one.
    if (FSite)
        FSite->ClientClosing(this);
    // hide() runs while the form is still docked, so the site gets ClientHidden before the form
    // leaves; ManualFloat keeps the hidden state, so the window floats at its last pressed
    // position with its undocked size but is not shown.
    if (IsDocked() && FFloatOnCloseDock) {
        hide();
        ManualFloat(QRect(FUndockedLeft, FUndockedTop, UndockedWidth(), UndockedHeight()));
    }
}
