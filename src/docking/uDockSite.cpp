/*
 * Lays out docked tool windows in a tree of QSplitters rooted at FRoot, with TDockFrame tiles as
 * leaves, and keeps FClients and each form's FSite in step with that tree. Insert places a frame
 * next to a neighbour or along an edge and shares out sizes, and Remove takes a frame out; both
 * then prune the tree and resync visibility, and subclasses react through the virtual DockDrop,
 * UnDock and Client* hooks. Tiling and RestoreTiling convert the tree to and from TDockTile
 * values. TDockPanel gives the main window's left, bottom and central panels their drop rules, and
 * TDockArea places the three panels and two bars by hand, opening or collapsing the side panels as
 * windows come and go.
 */
#include "uDockSite.h"

#include "DockingUtils.h"
#include "uDockForm.h"
#include "uDockFrame.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

Qt::Orientation OrientationOf(TDockAlign align) {
    // Left or right put tiles side by side in a horizontal splitter; every other align stacks them
    // vertically.
    return align == TDockAlign::Left || align == TDockAlign::Right ? Qt::Horizontal : Qt::Vertical;
}

bool GoesBefore(TDockAlign align) {
    // Only left and top insert before the neighbour or content; every other align inserts after
    // it.
    return align == TDockAlign::Left || align == TDockAlign::Top;
}

int Extent(const QSize& size, Qt::Orientation orientation) {
    return orientation == Qt::Horizontal ? size.width() : size.height();
}

// The size a tile asks for along the splitter before it has been laid out.
int PreferredExtent(QWidget* widget, Qt::Orientation orientation) {
    if (auto* frame = qobject_cast<TDockFrame*>(widget)) {
        if (TDockableForm* form = frame->Form()) {
            const QSize undocked = form->UndockedSize();
            // The floating size includes the resize margins a tile does not have.
            if (undocked.isValid() && !undocked.isEmpty())
                return Extent(undocked, orientation) - 2 * TFramelessWindow::ResizeMargin;
        }
    }
    // Without a floating size the size hint is used, at least 40 pixels.
    return std::max(Extent(widget->sizeHint(), orientation), 40);
}

} // namespace

// ---------------------------------------------------------------- TDockSite

TDockSite::TDockSite(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // FRoot lives as long as the site; restructuring changes only its orientation and children.
    FRoot = NewSplitter(Qt::Vertical);
    layout->addWidget(FRoot);
}

TDockSite::~TDockSite() {
    // This body runs before QWidget deletes the child frames and forms, so clearing FSite keeps
    // ~TDockableForm from editing this site's list.
    for (TDockableForm* form : std::as_const(FClients))
        form->FSite = nullptr;
    FClients.clear();
}

QSplitter* TDockSite::NewSplitter(Qt::Orientation orientation) {
    auto* splitter = new QSplitter(orientation);
    // Non-collapsible children mean a tile never shrinks to nothing when a handle is dragged.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    return splitter;
}

int TDockSite::VisibleDockClientCount() const {
    // Counts forms not explicitly hidden, even when the site itself is off screen.
    return int(std::count_if(FClients.begin(), FClients.end(),
                             [](TDockableForm* form) { return !form->isHidden(); }));
}

bool TDockSite::AcceptsClient(TDockableForm* form) const {
    return form != nullptr;
}

TDockableForm* TDockSite::ClientAt(const QPoint& globalPos, TDockableForm* skip) const {
    // The first match in docking order wins; the form being dragged and forms without a frame are
    // skipped.
    for (TDockableForm* form : FClients) {
        if (form == skip || form->isHidden() || !form->Frame())
            continue;
        if (form->Frame()->ScreenRect().contains(globalPos))
            return form;
    }
    return nullptr;
}

QRect TDockSite::DockPreviewRect(TDockableForm* form, const QPoint& globalPos) const {
    TDockableForm* relativeTo = nullptr;
    const TDockAlign align = DropAlign(form, globalPos, &relativeTo);
    if (align == TDockAlign::None)
        return {};
    if (relativeTo) {
        const QRect tile = relativeTo->Frame()->ScreenRect();
        // The zone is computed in tile coordinates and then moved onto the tile's screen position.
        return DockZoneRect(tile.size(), align).translated(tile.topLeft());
    }
    // With no neighbour but an accepted drop, the preview covers the whole site.
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

TDockAlign TDockSite::DropAlign(TDockableForm* form, const QPoint& globalPos,
                                TDockableForm** relativeTo) const {
    *relativeTo = nullptr;
    // The dragged window's own tile is no neighbour.
    if (TDockableForm* tile = ClientAt(globalPos, form)) {
        const QRect rect = tile->Frame()->ScreenRect();
        TDockAlign zone = CalcDockZone(rect.size(), globalPos - rect.topLeft());
        // Tiles do not stack: the middle of a tile puts the window below it.
        if (zone == TDockAlign::Client)
            zone = TDockAlign::Bottom;
        if (zone != TDockAlign::None)
            *relativeTo = tile;
        // None inside a tile means no drop there and leaves relativeTo null.
        return zone;
    }
    const bool selfShown = form && form->HostDockSite() == this && !form->isHidden();
    const int others = VisibleDockClientCount() - (selfShown ? 1 : 0);
    // Off every tile, a drop is taken only when nothing else shows in the site. Example: the
    // dragged window is the only visible one here, so others is 0 and the site offers Client.
    return others == 0 ? TDockAlign::Client : TDockAlign::None;
}

void TDockSite::ResetBounds() {
    // Forces the root to fill the site and the layout to apply now, so sizes set right after are
    // measured against the real size.
    FRoot->setGeometry(rect());
    if (layout())
        layout()->activate();
}

namespace {

int StretchOf(const QWidget* widget) {
    // Only the horizontal stretch is read back; QSplitter::setStretchFactor writes the same value
    // to both directions.
    return widget->sizePolicy().horizontalStretch();
}

TDockTile TileOf(QWidget* widget) {
    TDockTile tile;
    if (auto* frame = qobject_cast<TDockFrame*>(widget)) {
        // A frame becomes a leaf tile holding its form.
        tile.form = frame->Form();
        return tile;
    }
    auto* splitter = qobject_cast<QSplitter*>(widget);
    if (!splitter)
        return tile;
    tile.orientation = splitter->orientation();
    tile.sizes = splitter->sizes();
    for (int i = 0; i < splitter->count(); ++i) {
        TDockTile child = TileOf(splitter->widget(i));
        // Children that are neither leaves nor splitters with children are left out.
        if (child.IsLeaf() || !child.children.empty()) {
            child.stretch = StretchOf(splitter->widget(i));
            tile.children.push_back(std::move(child));
        }
    }
    // If any child was left out, sizes no longer line up with children and are discarded rather
    // than given to the wrong tiles.
    if (tile.sizes.size() != qsizetype(tile.children.size()))
        tile.sizes.clear();
    return tile;
}

// The shape the site keeps by itself: no empty splitters, no splitter with one
// child (the child takes its place), and a root that is a splitter.
TDockTile Simplified(const TDockTile& tile) {
    if (tile.IsLeaf())
        return tile;
    TDockTile out;
    out.orientation = tile.orientation;
    out.stretch = tile.stretch;
    const bool sized = tile.sizes.size() == qsizetype(tile.children.size());
    for (size_t i = 0; i < tile.children.size(); ++i) {
        TDockTile child = Simplified(tile.children[i]);
        if (!child.IsLeaf() && child.children.empty())
            continue;
        // A one-child splitter is replaced by that child, which keeps the stretch of the slot the
        // splitter held.
        if (!child.IsLeaf() && child.children.size() == 1) {
            const int stretch = child.stretch;
            child = TDockTile(child.children.front());
            child.stretch = stretch;
        }
        out.children.push_back(std::move(child));
        // Sizes are carried over only when the input had one per child; negative sizes become 0.
        if (sized)
            out.sizes << std::max(0, tile.sizes[qsizetype(i)]);
    }
    // A skipped child leaves fewer sizes than children, so the list is cleared.
    if (out.sizes.size() != qsizetype(out.children.size()))
        out.sizes.clear();
    return out;
}

TDockTile AsRoot(TDockTile tile) {
    tile = Simplified(tile);
    // A lone leaf is wrapped in a new root tile so the root is always a splitter.
    if (tile.IsLeaf()) {
        TDockTile root;
        root.children.push_back(std::move(tile));
        return root;
    }
    // A root with one splitter child: the child is the root.
    while (tile.children.size() == 1 && !tile.children.front().IsLeaf())
        tile = TDockTile(tile.children.front());
    return tile;
}

void ApplySizes(QSplitter* splitter, const TDockTile& tile) {
    // Sizes are applied only while the splitter still has the shape the tile describes; any
    // mismatch leaves the current sizes.
    if (splitter->count() != qsizetype(tile.children.size()))
        return;
    for (int i = 0; i < splitter->count(); ++i) {
        if (auto* inner = qobject_cast<QSplitter*>(splitter->widget(i)))
            ApplySizes(inner, tile.children[size_t(i)]);
    }
    // Orientation must match too, since sizes for a column of tiles do not fit a row.
    if (tile.sizes.size() == splitter->count() && splitter->orientation() == tile.orientation)
        splitter->setSizes(tile.sizes);
}

} // namespace

TDockTile TDockSite::Tiling() const {
    // The result is already simplified, in the same shape RestoreTiling expects.
    return AsRoot(TileOf(FRoot));
}

void TDockSite::RestoreTiling(const TDockTile& tiling) {
    const TDockTile root = AsRoot(tiling);
    QList<TDockableForm*> added;
    std::function<void(QSplitter*, const TDockTile&)> fill = [&](QSplitter* splitter,
                                                                 const TDockTile& node) {
        splitter->setOrientation(node.orientation);
        for (const TDockTile& child : node.children) {
            QWidget* widget = nullptr;
            if (child.IsLeaf()) {
                TDockableForm* form = child.form;
                // Forms without a frame or already in this site are skipped, so restoring onto a
                // non-empty site only adds tiles.
                if (!form->Frame() || FClients.contains(form))
                    continue;
                // Detach takes the form out of wherever it sat, with this site as the new target.
                form->Detach(this);
                TDockFrame* frame = form->Frame();
                // Zeroed margins and a visible bar, as in Insert.
                frame->setContentsMargins(0, 0, 0, 0);
                frame->SetCaptionBarVisible(true);
                splitter->addWidget(frame);
                form->FSite = this;
                FClients.append(form);
                added << form;
                widget = frame;
            } else {
                QSplitter* inner = NewSplitter(child.orientation);
                splitter->addWidget(inner);
                fill(inner, child);
                widget = inner;
            }
            // Each restored child gets its stored stretch back.
            splitter->setStretchFactor(splitter->indexOf(widget), child.stretch);
        }
    };
    fill(FRoot, root);
    // Order: build, prune splitters left empty by skipped forms, sync visibility, lay out so the
    // splitters have a size, apply sizes, and only then run the hooks on the finished tree.
    PruneSplitters();
    SyncFrameVisibility();
    ResetBounds();
    ApplySizes(FRoot, root);
    for (TDockableForm* form : std::as_const(added)) {
        emit ClientDocked(form);
        DockDrop(form);
    }
}

void TDockSite::ApplyTilingSizes(const TDockTile& tiling) {
    // Layout first, so the stored sizes land on splitters that already have their real size.
    ResetBounds();
    ApplySizes(FRoot, AsRoot(tiling));
}

void TDockSite::Insert(TDockableForm* form, TDockAlign align, TDockableForm* relativeTo) {
    TDockFrame* frame = form->Frame();
    const Qt::Orientation orientation = OrientationOf(align);
    const bool before = GoesBefore(align);

    // A tile has no resize margins; its bar stays visible.
    frame->setContentsMargins(0, 0, 0, 0);
    frame->SetCaptionBarVisible(true);

    // The room the new tile shares, measured before the splitters change: the
    // neighbour's tile, or the whole site.
    QWidget* neighbour = relativeTo && relativeTo->Frame() && FRoot->count() > 0
                             ? static_cast<QWidget*>(relativeTo->Frame())
                             : nullptr;
    // A site not on screen yet (the main window being built) has no size to share.
    const int room = neighbour            ? Extent(neighbour->size(), orientation)
                     : FRoot->isVisible() ? Extent(FRoot->size(), orientation)
                                          : 0;

    QSplitter* splitter = FRoot;
    int index = 0;
    // An empty site takes the new tile's direction.
    if (FRoot->count() == 0) {
        splitter->setOrientation(orientation);
    } else if (neighbour) {
        // The neighbour's own splitter may be an inner one rather than FRoot.
        splitter = qobject_cast<QSplitter*>(neighbour->parentWidget());
        index = splitter->indexOf(neighbour);
        // When that splitter runs the other way and holds other tiles, the neighbour's slot
        // becomes an inner splitter in the new direction; a splitter holding only the neighbour is
        // just turned. Example: neighbour in a 3-tile vertical splitter, drop Right: the slot
        // becomes a horizontal splitter with the neighbour, then the new frame.
        if (splitter->orientation() != orientation && splitter->count() > 1) {
            // Split the neighbour's place into a splitter of the other direction.
            const QList<int> sizes = splitter->sizes();
            QSplitter* inner = NewSplitter(orientation);
            splitter->replaceWidget(index, inner);
            inner->addWidget(neighbour);
            // Restoring the outer sizes keeps the other tiles from moving when the slot is
            // swapped.
            splitter->setSizes(sizes);
            splitter = inner;
            index = 0;
        }
        splitter->setOrientation(orientation);
        // After the neighbour means one index further.
        if (!before)
            ++index;
    } else {
        // Edge docking across a root with several tiles: the current content moves into one inner
        // splitter, which becomes FRoot's only child, and the new frame goes before or after it.
        if (FRoot->orientation() != orientation && FRoot->count() > 1) {
            // The whole content becomes one side of a new root direction.
            QSplitter* inner = NewSplitter(FRoot->orientation());
            const QList<int> sizes = FRoot->sizes();
            while (FRoot->count() > 0)
                inner->addWidget(FRoot->widget(0));
            inner->setSizes(sizes);
            FRoot->addWidget(inner);
        }
        FRoot->setOrientation(orientation);
        index = before ? 0 : FRoot->count();
    }

    // Sizes of the tiles already there, by widget, before the new one comes in.
    QList<QWidget*> others;
    // A snapshot by widget, since inserting the frame shifts the indexes.
    QList<int> otherSizes = splitter->sizes();
    for (int i = 0; i < splitter->count(); ++i)
        others << splitter->widget(i);
    splitter->insertWidget(index, frame);
    // A hidden form docks with a hidden frame but keeps its tile.
    frame->setVisible(!form->isHidden());
    // Only Client gets stretch 1, so extra room on a resize goes to it rather than to edge tiles.
    splitter->setStretchFactor(index, align == TDockAlign::Client ? 1 : 0);

    QList<int> sizes;
    // With no room measured, or no other tile in this splitter, every tile gets its preferred
    // extent.
    if (room <= 0 || others.isEmpty()) {
        // Not laid out yet, or the first tile: preferred sizes.
        for (int i = 0; i < splitter->count(); ++i)
            sizes << PreferredExtent(splitter->widget(i), orientation);
    } else if (neighbour) {
        // The neighbour gives half of its room.
        const int half = room / 2;
        for (int i = 0; i < splitter->count(); ++i) {
            QWidget* w = splitter->widget(i);
            if (w == frame)
                sizes << half;
            else if (w == neighbour)
                sizes << room - half;
            else
                sizes << otherSizes.value(others.indexOf(w));
        }
    } else {
        // Along the site's edge: its own size, at most half the site.
        const int wanted = std::min(PreferredExtent(frame, orientation), room / 2);
        int otherTotal = std::accumulate(otherSizes.begin(), otherSizes.end(), 0);
        for (int i = 0; i < splitter->count(); ++i) {
            QWidget* w = splitter->widget(i);
            if (w == frame) {
                sizes << wanted;
            } else if (otherTotal > 0) {
                const int old = otherSizes.value(others.indexOf(w));
                // The 64-bit product keeps old × (room - wanted) from overflowing int.
                sizes << int(qint64(old) * (room - wanted) / otherTotal);
            } else {
                // If the old sizes were all zero, the rest is split evenly.
                sizes << (room - wanted) / std::max<int>(1, int(others.size()));
            }
        }
    }
    splitter->setSizes(sizes);

    // FSite and FClients are set only once the tree is built, and DockDrop runs last, so
    // subclasses see the finished layout.
    form->FSite = this;
    FClients.append(form);
    SyncFrameVisibility();
    emit ClientDocked(form);
    DockDrop(form);
}

void TDockSite::Remove(TDockableForm* form, QObject* newTarget) {
    // Removing a form that is not in this site does nothing.
    if (!FClients.contains(form))
        return;
    // UnDock runs while the form is still counted; TConjoinSite reads a count of 2 as one window
    // being left behind.
    UnDock(form, newTarget);
    FClients.removeOne(form);
    form->FSite = nullptr;
    if (TDockFrame* frame = form->Frame()) {
        frame->hide();
        // The frame leaves the tree hidden and without a parent; the caller then docks or floats
        // it.
        frame->setParent(nullptr);
    }
    PruneSplitters();
    SyncFrameVisibility();
    emit ClientUndocked(form);
}

void TDockSite::PruneSplitters() {
    // Repeat until stable: drop empty inner splitters, lift lone children.
    bool changed = true;
    while (changed) {
        changed = false;
        // A change can invalidate the list, so the scan restarts after each single change until
        // nothing changes.
        const QList<QSplitter*> splitters = FRoot->findChildren<QSplitter*>();
        for (QSplitter* inner : splitters) {
            auto* parent = qobject_cast<QSplitter*>(inner->parentWidget());
            if (!parent)
                continue;
            if (inner->count() == 0) {
                // Deleting the splitter also takes it out of its parent splitter.
                delete inner;
                changed = true;
                break;
            }
            if (inner->count() == 1) {
                const QList<int> sizes = parent->sizes();
                const int index = parent->indexOf(inner);
                QWidget* child = inner->widget(0);
                parent->replaceWidget(index, child);
                // The parent's sizes are restored so the lifted child keeps the room its splitter
                // had.
                parent->setSizes(sizes);
                delete inner;
                changed = true;
                break;
            }
        }
        // When FRoot holds one inner splitter, that splitter's children move up into FRoot with
        // its orientation and sizes.
        if (!changed && FRoot->count() == 1) {
            if (auto* inner = qobject_cast<QSplitter*>(FRoot->widget(0))) {
                const QList<int> sizes = inner->sizes();
                FRoot->setOrientation(inner->orientation());
                while (inner->count() > 0)
                    FRoot->addWidget(inner->widget(0));
                delete inner;
                FRoot->setSizes(sizes);
                changed = true;
            }
        }
    }
}

namespace {
// Shows a splitter exactly when something in it shows; returns that.
bool SyncSplitter(QSplitter* splitter, bool isRoot) {
    bool any = false;
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget* child = splitter->widget(i);
        if (auto* inner = qobject_cast<QSplitter*>(child))
            any = SyncSplitter(inner, false) || any;
        else if (auto* frame = qobject_cast<TDockFrame*>(child))
            any = (frame->Form() && !frame->Form()->isHidden()) || any;
    }
    // The root's visibility is never changed here.
    if (!isRoot)
        splitter->setVisible(any);
    return any;
}
} // namespace

void TDockSite::SyncFrameVisibility() {
    for (TDockableForm* form : std::as_const(FClients)) {
        if (form->Frame())
            form->Frame()->setVisible(!form->isHidden());
    }
    SyncSplitter(FRoot, true);
}

// The base site does nothing in its hooks; TConjoinSite and TDockPanel override them.
void TDockSite::DockDrop(TDockableForm*) {}
void TDockSite::UnDock(TDockableForm*, QObject*) {}
void TDockSite::ClientClosing(TDockableForm*) {}
void TDockSite::ClientShown(TDockableForm*) {}
void TDockSite::ClientHidden(TDockableForm*) {}
void TDockSite::ClientTitleChanged(TDockableForm*) {}

// ---------------------------------------------------------------- TDockPanel

TDockPanel::TDockPanel(Kind kind, TDockArea* area) : TDockSite(area), FKind(kind), FArea(area) {
    setAutoFillBackground(true);
    // The left panel uses the Base colour as its background.
    if (kind == Kind::Left) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        setPalette(pal);
    }
}

bool TDockPanel::AcceptsClient(TDockableForm* form) const {
    return form != nullptr;
}

QRect TDockPanel::DockPreviewRect(TDockableForm* form, const QPoint& globalPos) const {
    const QWidget* main = FArea->MainForm();
    switch (FKind) {
    case Kind::Left:
        // A band one third of the main window wide along its left edge.
        return QRect(mapToGlobal(QPoint(0, 0)), QSize(main->width() / 3, height()));
    case Kind::Bottom: {
        // Example: main window 900 high: the preview reaches 300 pixels above the bottom panel.
        const int third = main->height() / 3;
        return QRect(mapToGlobal(QPoint(0, -third)), QSize(width(), height() + third));
    }
    case Kind::Central:
        break;
    }
    return TDockSite::DockPreviewRect(form, globalPos);
}

TDockAlign TDockPanel::DropAlign(TDockableForm* form, const QPoint& globalPos,
                                 TDockableForm** relativeTo) const {
    // The central panel uses the tile rules of the base site.
    if (FKind == Kind::Central)
        return TDockSite::DropAlign(form, globalPos, relativeTo);
    *relativeTo = nullptr;
    // Side panels never split a tile: an empty panel takes the window whole, otherwise the left
    // panel stacks it below and the bottom panel adds it to the right.
    if (VisibleDockClientCount() == 0)
        return TDockAlign::Client;
    return FKind == Kind::Left ? TDockAlign::Bottom : TDockAlign::Right;
}

QRect TDockPanel::InfluenceRect() const {
    // A collapsed panel is zero pixels wide; a margin lets a drag near the edge reach it.
    return QRect(mapToGlobal(QPoint(0, 0)), size()).adjusted(-10, -10, 10, 10);
}

void TDockPanel::DockDrop(TDockableForm*) {
    // The form is already in FClients when DockDrop runs, so a side panel always opens here.
    if (FKind != Kind::Central && DockClientCount() >= 1)
        FArea->ShowDockPanel(this, true);
    ResetBounds();
}

void TDockPanel::UnDock(TDockableForm* form, QObject*) {
    if (FKind == Kind::Central)
        return;
    // The last window it shows is leaving: windows hidden in it keep their place, but
    // an empty strip would stay open for them.
    const int othersShown = VisibleDockClientCount() - (form->isHidden() ? 0 : 1);
    if (othersShown == 0)
        FArea->ShowDockPanel(this, false);
}

// Always asks to collapse; ShowDockPanel refuses while more than one window shows, and the closing
// window still counts.
void TDockPanel::ClientClosing(TDockableForm*) {
    FArea->ShowDockPanel(this, false);
}

void TDockPanel::ClientShown(TDockableForm* form) {
    // A panel counts as collapsed when the area's stored width or height for it is 0.
    const bool collapsed = (FKind == Kind::Left && FArea->LeftWidth() == 0) ||
                           (FKind == Kind::Bottom && FArea->BottomHeight() == 0);
    if (collapsed)
        FArea->ShowDockPanel(this, true, form);
}

void TDockPanel::ClientHidden(TDockableForm*) {
    // A panel that shows nothing gives its room back to the central panel.
    if (FKind != Kind::Central && VisibleDockClientCount() == 0)
        FArea->ShowDockPanel(this, false);
}

// ---------------------------------------------------------------- TSplitterBar

TSplitterBar::TSplitterBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), FOrientation(orientation) {
    // A vertical bar is dragged sideways, so it shows the horizontal split cursor.
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TSplitterBar::mousePressEvent(QMouseEvent* event) {
    FLast = event->globalPosition().toPoint();
    event->accept();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves without the left button held are ignored.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->globalPosition().toPoint();
    const QPoint delta = pos - FLast;
    FLast = pos;
    // Deltas are incremental: FLast moves each time, so the listener adds up each step.
    emit Dragged(FOrientation == Qt::Vertical ? delta.x() : delta.y());
}

void TSplitterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

// ---------------------------------------------------------------- TDockArea

TDockArea::TDockArea(QWidget* mainForm, QWidget* parent)
    : QWidget(parent), FMainForm(mainForm ? mainForm : this) {
    FLeft = new TDockPanel(TDockPanel::Kind::Left, this);
    FLeft->setObjectName(QStringLiteral("LeftDockPanel"));
    FBottom = new TDockPanel(TDockPanel::Kind::Bottom, this);
    FBottom->setObjectName(QStringLiteral("BottomDockPanel"));
    FCentral = new TDockPanel(TDockPanel::Kind::Central, this);
    FCentral->setObjectName(QStringLiteral("Panel1"));
    FVSplitter = new TSplitterBar(Qt::Vertical, this);
    FVSplitter->setObjectName(QStringLiteral("VSplitter"));
    FVSplitter->setAccessibleName(tr("Width of the left panel"));
    // Each bar stays hidden until its panel opens.
    FVSplitter->hide();
    FHSplitter = new TSplitterBar(Qt::Horizontal, this);
    FHSplitter->setObjectName(QStringLiteral("HSplitter"));
    FHSplitter->setAccessibleName(tr("Height of the bottom panel"));
    FHSplitter->hide();

    connect(FVSplitter, &TSplitterBar::Dragged, this, [this](int delta) {
        // A dragged width becomes the user width that later resizes keep.
        SetLeftWidth(ClampLeftWidth(FLeftWidth + delta));
        FUserLeftWidth = FLeftWidth;
    });
    connect(FHSplitter, &TSplitterBar::Dragged, this,
            [this](int delta) { SetBottomHeight(ClampBottomHeight(FBottomHeight - delta)); });
    if (FMainForm != this)
        FMainForm->installEventFilter(this);
}

void TDockArea::SetLeftWidth(int width) {
    FLeftWidth = std::max(0, width);
    LayoutPanels();
}

void TDockArea::SetBottomHeight(int height) {
    FBottomHeight = std::max(0, height);
    LayoutPanels();
}

int TDockArea::ClampLeftWidth(int width) const {
    // The range runs from MinPanelSize up to what leaves MinCentralWidth for the central panel; in
    // an area too small for that, the upper bound is raised to MinPanelSize so the clamp range
    // stays valid.
    const int room = this->width() - TSplitterBar::Thickness - MinCentralWidth;
    return std::clamp(width, MinPanelSize, std::max(MinPanelSize, room));
}

int TDockArea::ClampBottomHeight(int height) const {
    // Same rule for height, keeping MinPanelSize for the central panel above.
    const int room = this->height() - TSplitterBar::Thickness - MinPanelSize;
    return std::clamp(height, MinPanelSize, std::max(MinPanelSize, room));
}

void TDockArea::RestorePanelSizes(int leftWidth, int bottomHeight) {
    const bool left = FLeft->VisibleDockClientCount() > 0;
    FVSplitter->setVisible(left);
    // A panel with nothing visible stays at 0; a missing width defaults to a quarter of the main
    // window and a missing height to a third.
    FLeftWidth = left ? ClampLeftWidth(leftWidth > 0 ? leftWidth : FMainForm->width() / 4) : 0;
    // Remembered as asked: the area may not have its final width yet (a layout
    // restored before the main window is shown), and resizing clamps it again.
    FUserLeftWidth = left && leftWidth > 0 ? leftWidth : 0;
    const bool bottom = FBottom->VisibleDockClientCount() > 0;
    FHSplitter->setVisible(bottom);
    FBottomHeight =
        bottom ? ClampBottomHeight(bottomHeight > 0 ? bottomHeight : FMainForm->height() / 3) : 0;
    LayoutPanels();
}

void TDockArea::ShowDockPanel(TDockPanel* APanel, bool MakeVisible, TDockableForm* Client) {
    if (!APanel || APanel->PanelKind() == TDockPanel::Kind::Central)
        return;
    // Collapsing is refused while more than one window shows in the panel.
    if (!MakeVisible && APanel->VisibleDockClientCount() > 1)
        return;
    const bool left = APanel->PanelKind() == TDockPanel::Kind::Left;
    (left ? FVSplitter : FHSplitter)->setVisible(MakeVisible);
    if (left) {
        FLeftWidth = MakeVisible ? FMainForm->width() / 4 : 0;
        // A panel opened afresh starts from the usual widths again.
        FUserLeftWidth = 0;
    } else
        FBottomHeight = MakeVisible ? FMainForm->height() / 3 : 0;
    LayoutPanels();
    // The client is shown only after the panel has room for it.
    if (MakeVisible && Client)
        Client->show();
}

void TDockArea::FormResize() {
    // Only a panel that shows something is opened; an empty one stays collapsed.
    if (FLeft->VisibleDockClientCount() == 0)
        return;
    FVSplitter->show();
    // The width the user chose survives resizing; the clamp keeps the central
    // panel usable when the window gets narrower than that width allows.
    SetLeftWidth(ClampLeftWidth(FUserLeftWidth > 0 ? FUserLeftWidth : ResizeLeftWidth));
    // Lays the left panel's tiles out against its new width.
    FLeft->ResetBounds();
}

void TDockArea::resizeEvent(QResizeEvent*) {
    // The main window's resize arrives before this area has its new width; the
    // user's width is clamped against the width it really has.
    if (FUserLeftWidth > 0 && FLeftWidth > 0)
        FLeftWidth = ClampLeftWidth(FUserLeftWidth);
    LayoutPanels();
}

bool TDockArea::eventFilter(QObject* watched, QEvent* event) {
    // The base result is returned, so the main window still handles its own resize.
    if (watched == FMainForm && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

void TDockArea::LayoutPanels() {
    const int w = width();
    const int h = height();
    const int thick = TSplitterBar::Thickness;
    const bool vSplit = !FVSplitter->isHidden();
    const bool hSplit = !FHSplitter->isHidden();

    // A stored width larger than the area is cut to what is there, less the bar when it shows, so
    // the panels never run past the area's right edge.
    const int leftWidth = std::min(FLeftWidth, std::max(0, w - (vSplit ? thick : 0)));
    FLeft->setGeometry(0, 0, leftWidth, h);
    int x = leftWidth;
    if (vSplit) {
        FVSplitter->setGeometry(x, 0, thick, h);
        x += thick;
    }
    const int restWidth = std::max(0, w - x);
    // The same cut for the bottom panel's height.
    const int bottomHeight = std::min(FBottomHeight, std::max(0, h - (hSplit ? thick : 0)));
    FBottom->setGeometry(x, h - bottomHeight, restWidth, bottomHeight);
    int centralHeight = h - bottomHeight;
    if (hSplit) {
        centralHeight = std::max(0, centralHeight - thick);
        FHSplitter->setGeometry(x, centralHeight, restWidth, thick);
    }
    // The central panel takes whatever is left, right of the left panel and above the bottom bar.
    FCentral->setGeometry(x, 0, restWidth, centralHeight);
}
