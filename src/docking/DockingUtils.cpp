/*
 * Works out where a dragged tool window would land and carries out the drop. CalcDockZone splits a
 * window into five zones by fifths, and DockZoneRect gives each zone's preview rectangle.
 * FindDockTarget picks the frontmost top-level window under the mouse and walks up from the widget
 * under it to a frame, tiling site or tab host, letting a main-window side panel's edge override
 * that. On each mouse move, TTransparentDragDockObject::MoveTo stores that target and moves the
 * translucent TTransparentForm over it. Drop recomputes the target once more, then docks through
 * DockOnto or ManualDock, or floats the window; Cancel puts a floating window back where it
 * started.
 */
#include "DockingUtils.h"

#include "uConjoinHost.h"
#include "uDockForm.h"
#include "uDockFrame.h"
#include "uDockSite.h"
#include "uTabHost.h"

#include <QApplication>
#include <QPainter>
#include <QTabWidget>
#include <algorithm>

// ---------------------------------------------------------------- zones

TDockAlign CalcDockZone(const QSize& clientSize, const QPoint& point) {
    const int w = clientSize.width();
    const int h = clientSize.height();
    // Example: a 500×300 client gives w5 = 100 and h5 = 60, so x < 100 is Left, x ≥ 400 is Right,
    // and between them y < 60 is Top, y ≥ 240 is Bottom, and the rest is Client.
    const int w5 = w / 5;
    const int h5 = h / 5;
    // Right and bottom edges are exclusive, as QRect::contains would not make them.
    auto inside = [&point](int left, int top, int right, int bottom) {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    };
    // Left and Right span the full height, so corners go to them and not to Top or Bottom.
    if (inside(0, 0, w5, h))
        return TDockAlign::Left;
    if (inside(w5, 0, 4 * w5, h5))
        return TDockAlign::Top;
    if (inside(4 * w5, 0, w, h))
        return TDockAlign::Right;
    if (inside(w5, 4 * h5, 4 * w5, h))
        return TDockAlign::Bottom;
    // The five zones tile the whole client area, so None comes only for a point outside
    // [0,w)×[0,h).
    if (inside(w5, h5, 4 * w5, 4 * h5))
        return TDockAlign::Client;
    return TDockAlign::None;
}

QRect DockZoneRect(const QSize& clientSize, TDockAlign zone) {
    const int w = clientSize.width();
    const int h = clientSize.height();
    switch (zone) {
    case TDockAlign::Left:
        // Edge previews cover half the window, and an odd size gives the extra pixel to the right
        // or bottom half: w = 301 gives Left a width of 150, and Right starts at 150 with a width
        // of 151.
        return QRect(0, 0, w / 2, h);
    case TDockAlign::Top:
        return QRect(0, 0, w, h / 2);
    case TDockAlign::Right:
        return QRect(w / 2, 0, w - w / 2, h);
    case TDockAlign::Bottom:
        return QRect(0, h / 2, w, h - h / 2);
    case TDockAlign::Client:
        // Exactly the Client hit zone: for w = 500 this is x from 100, width 300.
        return QRect(w / 5, h / 5, 4 * (w / 5) - w / 5, 4 * (h / 5) - h / 5);
    case TDockAlign::None:
        break;
    }
    return {};
}

// ---------------------------------------------------------------- TTransparentForm

TTransparentForm::TTransparentForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("TransparentForm"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // 100/255 gives an opacity of about 0.39, so the highlight fill shows through.
    setWindowOpacity(Opacity / 255.0);
}

void TTransparentForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

// ---------------------------------------------------------------- target search

namespace {

// True also when the widget is the ancestor itself; a null widget gives false.
bool IsInside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

TDockTarget SiteTarget(TDockSite* site, TDockableForm* dragged, const QPoint& globalPos) {
    TDockTarget target;
    if (!site->AcceptsClient(dragged))
        return target;
    const QRect rect = site->DockPreviewRect(dragged, globalPos);
    if (rect.isNull())
        return target;
    target.kind = TDockTarget::Kind::Site;
    target.site = site;
    target.zone = site->DropAlign(dragged, globalPos, &target.relativeTo);
    target.dockRect = rect;
    return target;
}

// Walks from the widget under the mouse up to its window for the first that takes
// the drop.
TDockTarget TargetInWindow(QWidget* top, TDockableForm* dragged, const QPoint& globalPos) {
    // childAt gives the deepest child under the point; over no child the walk starts at the window
    // itself.
    QWidget* w = top->childAt(top->mapFromGlobal(globalPos));
    if (!w)
        w = top;
    // The walk ends after the window widget, so it never climbs into a parent window.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* frame = qobject_cast<TDockFrame*>(w)) {
            TDockableForm* form = frame->Form();
            // A frame that cannot take the drop is passed over, so an enclosing site or tab host
            // can still take it.
            if (!form || form == dragged || !form->IsDockSite())
                continue;
            const QPoint local = form->mapFromGlobal(globalPos);
            TDockAlign zone = CalcDockZone(form->size(), local);
            if (zone == TDockAlign::None)
                continue;
            // A window in a panel takes the dropped one into the panel's tiling, where
            // the middle means below it; the preview says so.
            if (form->HostDockSite() && zone == TDockAlign::Client)
                zone = TDockAlign::Bottom;
            TDockTarget target;
            target.kind = TDockTarget::Kind::Form;
            target.form = form;
            target.zone = zone;
            target.dockRect =
                DockZoneRect(form->size(), zone).translated(form->mapToGlobal(QPoint(0, 0)));
            return target;
        }
        if (auto* site = qobject_cast<TDockSite*>(w)) {
            TDockTarget target = SiteTarget(site, dragged, globalPos);
            if (target.kind != TDockTarget::Kind::None)
                return target;
            continue;
        }
        if (auto* host = qobject_cast<TTabDockHost*>(w)) {
            // Only a point over the page control counts; the rest of the host is passed over.
            if (!IsInside(w->childAt(w->mapFromGlobal(globalPos)), host->PageControl1()))
                continue;
            // Nothing to do when the dragged window is this host's only page.
            if (dragged->HostTab() == host && host->DockClientCount() == 1)
                continue;
            TDockTarget target;
            target.kind = TDockTarget::Kind::TabHost;
            target.tabHost = host;
            target.zone = TDockAlign::Client;
            target.dockRect = host->DockPreviewRect();
            return target;
        }
    }
    return {};
}

} // namespace

TDockTarget FindDockTarget(TDockableForm* dragged, const QPoint& globalPos) {
    if (!dragged || !dragged->DragDockable())
        return {};
    // A floating window being dragged follows the mouse and would always lie under it, so it is
    // left out of the search.
    QWidget* draggedWindow = dragged->IsFloating() && dragged->Frame() ? dragged->Frame() : nullptr;
    QList<QWidget*> candidates;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == draggedWindow || !top->isVisible() || top->isMinimized() ||
            qobject_cast<TTransparentForm*>(top) || !top->geometry().contains(globalPos))
            continue;
        candidates << top;
    }
    // Floating tool windows and hosts lie above the main window.
    std::stable_sort(candidates.begin(), candidates.end(), [](QWidget* a, QWidget* b) {
        const bool aTool = (a->windowType() == Qt::Tool);
        const bool bTool = (b->windowType() == Qt::Tool);
        return aTool && !bTool;
    });
    if (candidates.isEmpty())
        return {};
    // Only the frontmost candidate is searched; windows beneath it are never considered.
    QWidget* top = candidates.constFirst();
    TDockTarget target = TargetInWindow(top, dragged, globalPos);
    // Near its edge, a side panel of the main window takes the drop even while
    // collapsed to nothing.
    for (TDockArea* area : top->findChildren<TDockArea*>()) {
        for (TDockPanel* panel : {area->LeftDockPanel(), area->BottomDockPanel()}) {
            if (!panel->InfluenceRect().contains(globalPos))
                continue;
            // A form or site target that already lies inside this panel keeps precedence; other
            // targets, and no target, let the panel's edge take the drop.
            const QWidget* hit =
                target.form ? target.form->Frame() : static_cast<QWidget*>(target.site);
            if (hit && IsInside(hit, panel))
                continue;
            TDockTarget panelTarget = SiteTarget(panel, dragged, globalPos);
            if (panelTarget.kind != TDockTarget::Kind::None)
                return panelTarget;
        }
    }
    return target;
}

// ---------------------------------------------------------------- drag

TTransparentDragDockObject::TTransparentDragDockObject(TDockableForm* control,
                                                       const QPoint& grabOffset)
    : FControl(control), FGrabOffset(grabOffset), FWasFloating(control->IsFloating()) {
    // Without a frame FStartRect stays null, and Cancel then never uses it.
    if (control->Frame())
        FStartRect = control->Frame()->ScreenRect();
}

TTransparentDragDockObject::~TTransparentDragDockObject() = default;

QRect TTransparentDragDockObject::FloatRect(const QPoint& globalPos) const {
    // An invalid or empty undocked size falls back to the frame's current size.
    QSize size = FControl->UndockedSize();
    if (!size.isValid() || size.isEmpty())
        size = FControl->Frame()->size();
    // Keep the grabbed point on the caption bar of the smaller floating window.
    const QPoint grab(std::clamp(FGrabOffset.x(), 0, std::max(0, size.width() - 1)),
                      std::clamp(FGrabOffset.y(), 0, TDockCaptionBar::BarHeight));
    return QRect(globalPos - grab, size);
}

void TTransparentDragDockObject::MoveTo(const QPoint& globalPos) {
    if (!FControl || !FControl->Frame())
        return;
    TDockFrame* frame = FControl->Frame();
    // Only a floating window moves live; a docked one stays put while the preview shows where it
    // would go.
    if (FWasFloating) {
        frame->move(globalPos - FGrabOffset);
    }
    // Computed only for docked windows; a floating frame is under the mouse all through its drag.
    FOverSelf = !FWasFloating && frame->ScreenRect().contains(globalPos);
    FTarget = FOverSelf ? TDockTarget() : FindDockTarget(FControl, globalPos);
    if (FOverSelf) {
        FDockRect = QRect();
        EraseDragDockImage();
    } else if (FTarget.kind != TDockTarget::Kind::None) {
        FDockRect = FTarget.dockRect;
        DrawDragDockImage();
    } else if (!FWasFloating && FControl->DragDockable()) {
        // Dropped here, a docked window would float at this rectangle.
        FDockRect = FloatRect(globalPos);
        DrawDragDockImage();
    } else {
        FDockRect = QRect();
        EraseDragDockImage();
    }
}

void TTransparentDragDockObject::Drop(const QPoint& globalPos) {
    if (!FControl)
        return;
    // The target is recomputed at the drop point, so the drop matches the last preview.
    MoveTo(globalPos);
    EraseDragDockImage();
    TDockableForm* control = FControl;
    switch (FTarget.kind) {
    case TDockTarget::Kind::Form:
        DockOnto(FTarget.form, control, FTarget.zone);
        break;
    case TDockTarget::Kind::Site:
        control->ManualDock(FTarget.site, FTarget.zone, FTarget.relativeTo);
        break;
    case TDockTarget::Kind::TabHost:
        control->ManualDock(FTarget.tabHost);
        break;
    case TDockTarget::Kind::None:
        // A floating window with no target stays where it was dragged, and a docked window over
        // its own tile stays docked.
        if (!FWasFloating && !FOverSelf)
            control->ManualFloat(FloatRect(globalPos));
        break;
    }
    FTarget = {};
}

void TTransparentDragDockObject::Cancel() {
    EraseDragDockImage();
    FTarget = {};
    // Docked windows never moved, so only a floating one is put back.
    if (FWasFloating && FControl && FControl->Frame())
        FControl->Frame()->move(FStartRect.topLeft());
}

void TTransparentDragDockObject::DrawDragDockImage() {
    // Created on first use and owned by the drag object, so it goes away with the drag.
    if (!FPreview)
        FPreview = std::make_unique<TTransparentForm>();
    // Moved, not erased and redrawn, between mouse moves.
    FPreview->setGeometry(FDockRect);
    if (FPreview->isHidden())
        FPreview->show();
    FPreview->raise();
}

void TTransparentDragDockObject::EraseDragDockImage() {
    if (FPreview)
        FPreview->hide();
}

// ---------------------------------------------------------------- drops

QWidget* DockOnto(TDockableForm* target, TDockableForm* dropped, TDockAlign zone) {
    // Nothing happens when either window is missing, when they are the same window or when the
    // target has no frame.
    if (!target || !dropped || target == dropped || !target->Frame())
        return nullptr;
    // A window in a panel (or any tiling): the dropped one joins that tiling beside it.
    if (TDockSite* site = target->HostDockSite()) {
        // The middle, or no zone, means below the target in its tiling.
        const bool below = zone == TDockAlign::None || zone == TDockAlign::Client;
        dropped->ManualDock(site, below ? TDockAlign::Bottom : zone, target);
        // Gives the conjoin host when the tiling's window is one; for a main-window panel the cast
        // gives nullptr.
        return qobject_cast<TConjoinDockHost*>(site->window());
    }
    QWidget* owner = target->Frame()->Owner();
    const QRect bounds = target->Frame()->ScreenRect();
    if (zone == TDockAlign::Client) {
        TTabDockHost* host = target->HostTab();
        // A target not yet in a tab host gets a new one over its bounds and becomes its first
        // page, ahead of the dropped window.
        if (!host) {
            host = new TTabDockHost(owner);
            host->setGeometry(bounds);
            target->ManualDock(host);
        }
        dropped->ManualDock(host);
        host->show();
        host->raise();
        return host;
    }
    // Edge drops build a new conjoin host: the target goes in first, then the dropped window
    // beside it on the zone's side.
    auto* host = new TConjoinDockHost(owner);
    host->setGeometry(bounds);
    target->ManualDock(host->Site(), TDockAlign::None);
    dropped->ManualDock(host->Site(), zone, target);
    host->show();
    host->raise();
    return host;
}

void ShowDockableForm(TDockableForm* form) {
    if (!form)
        return;
    if (TTabDockHost* host = form->HostTab()) {
        form->show();
        // Also selects the window's page so it is the one seen.
        host->PageControl1()->setCurrentWidget(form->Frame());
        host->show();
        host->raise();
        return;
    }
    if (TConjoinDockHost* host = form->HostConjoin()) {
        // The caption is updated only when the host was hidden and is now shown.
        if (host->isHidden()) {
            host->show();
            host->UpdateCaption();
        }
        form->show();
        return;
    }
    if (TDockPanel* panel = form->HostDockPanel()) {
        TDockArea* area = panel->Area();
        // A panel counts as collapsed when its width (left) or height (bottom) is zero;
        // ShowDockPanel then opens it for this form.
        const bool collapsed =
            (panel->PanelKind() == TDockPanel::Kind::Left && area->LeftWidth() == 0) ||
            (panel->PanelKind() == TDockPanel::Kind::Bottom && area->BottomHeight() == 0);
        if (collapsed) {
            area->ShowDockPanel(panel, true, form);
            return;
        }
    }
    // A floating window or one in an open panel only needs showing.
    form->show();
}
