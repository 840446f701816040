/*
 * Saves a dock arrangement to JSON and restores it. SaveDockLayout records the panel sizes, the
 * tiling of the left, bottom and central panels, each floating conjoin or tab host with its
 * rectangle and members, and each window's visibility, undocked size and floating rectangle, all
 * keyed by the names in TNamedDockForms. RestoreDockLayout first parses and checks the whole
 * object with TLayoutParser into a TParsedLayout, and only when that succeeds clears the current
 * arrangement and rebuilds it: panel tilings, new hosts, floating windows, visibility, current tab
 * pages and panel sizes, with splitter sizes applied again once the event loop runs.
 * PullOntoScreen keeps each restored rectangle grabbable on a screen.
 */
#include "DockLayout.h"

#include "DockingUtils.h"
#include "uConjoinHost.h"
#include "uDockForm.h"
#include "uDockFrame.h"
#include "uDockSite.h"
#include "uTabHost.h"

#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The only version Parse accepts; SaveDockLayout writes it.
constexpr int kVersion = 1;
// Deeper tilings than this are not built by hand; a file holding one is broken.
constexpr int kMaxDepth = 32;
// Coordinates beyond these are no screen's.
constexpr int kMaxCoordinate = 1000000;
// Upper bound for widths, heights and splitter sizes read back.
constexpr int kMaxExtent = 100000;
// How much of a caption bar must lie on a screen for the user to grab it.
constexpr int kGrip = 40;

// The two accepted texts of "orientation".
const QLatin1String kHorizontal("horizontal");
const QLatin1String kVertical("vertical");

// Written as [x, y, width, height], the order the parser's Rect reads.
QJsonArray RectJson(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// A leaf becomes its window's name, or null when the window has no name. A splitter drops children
// that came out null, with their stretch and size, and writes sizes only when every kept child had
// one: three children with the middle one unnamed and sizes [100, 50, 80] save two children and
// sizes [100, 80].
QJsonValue TileJson(const TDockTile& tile, const QHash<TDockableForm*, QString>& names) {
    if (tile.IsLeaf())
        return names.contains(tile.form) ? QJsonValue(names.value(tile.form)) : QJsonValue();
    QJsonArray children, sizes, stretch;
    for (size_t i = 0; i < tile.children.size(); ++i) {
        const QJsonValue child = TileJson(tile.children[i], names);
        if (child.isNull())
            continue;
        children.append(child);
        stretch.append(tile.children[i].stretch);
        if (tile.sizes.size() == qsizetype(tile.children.size()))
            sizes.append(tile.sizes[qsizetype(i)]);
    }
    QJsonObject o;
    o[QLatin1String("orientation")] = tile.orientation == Qt::Horizontal ? kHorizontal : kVertical;
    o[QLatin1String("children")] = children;
    o[QLatin1String("stretch")] = stretch;
    if (sizes.size() == children.size())
        o[QLatin1String("sizes")] = sizes;
    return o;
}

// Accepts only a finite, whole JSON number within [lowest, highest]: 3.0 gives 3, while 3.5, the
// text "3" or a number past the bounds give nullopt.
std::optional<int> WholeNumber(const QJsonValue& v, int lowest, int highest) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < lowest || d > highest)
        return std::nullopt;
    return int(d);
}

// The windows of a tiling, in order.
QList<TDockableForm*> Leaves(const TDockTile& tile) {
    if (tile.IsLeaf())
        return {tile.form};
    QList<TDockableForm*> leaves;
    for (const TDockTile& child : tile.children)
        leaves << Leaves(child);
    return leaves;
}

// One saved host; a tab host uses pages and current, a conjoin host uses tiling.
struct TParsedHost {
    bool tab = false;
    QRect rect;
    TDockTile tiling;            // conjoin host
    QList<TDockableForm*> pages; // tab host
    TDockableForm* current = nullptr;
};

// panels are indexed 0 left, 1 bottom, 2 central, the order of panelKeys in Parse and of the panel
// array in RestoreDockLayout.
struct TParsedLayout {
    int leftWidth = 0;
    int bottomHeight = 0;
    std::optional<TDockTile> panels[3];
    std::vector<TParsedHost> hosts;
    QList<std::pair<TDockableForm*, QRect>> floating;
    QSet<TDockableForm*> visible;
    QHash<TDockableForm*, QSize> undocked;
};

// Reads a saved layout into TParsedLayout, checking all of it; unknown window
// names are dropped, anything malformed fails the whole layout.
class TLayoutParser {
public:
    // Null forms are dropped; a repeated name keeps the last form given.
    explicit TLayoutParser(const TNamedDockForms& forms) {
        for (const auto& [name, form] : forms)
            if (form)
                FForms.insert(name, form);
    }

    std::optional<TParsedLayout> Parse(const QJsonObject& o) {
        TParsedLayout out;
        // Both bounds are kVersion, so any other number, or a missing version, fails.
        if (WholeNumber(o.value(QLatin1String("version")), kVersion, kVersion) != kVersion)
            return Fail(QStringLiteral("unknown layout version"));
        // Missing or invalid panel sizes become 0 instead of failing.
        out.leftWidth = Size(o.value(QLatin1String("leftWidth")));
        out.bottomHeight = Size(o.value(QLatin1String("bottomHeight")));
        const char* panelKeys[] = {"left", "bottom", "central"};
        for (int i = 0; i < 3; ++i) {
            const QJsonValue v = o.value(QLatin1String(panelKeys[i]));
            // A missing or null panel key simply leaves that panel empty.
            if (v.isUndefined() || v.isNull())
                continue;
            std::optional<TDockTile> tile = Tile(v, 0);
            if (!tile)
                return Fail(FProblem);
            // A tile that came out empty, such as a splitter whose windows are all unknown, leaves
            // the panel unset instead of failing.
            if (tile->IsLeaf() || !tile->children.empty())
                out.panels[i] = std::move(*tile);
        }
        if (!Hosts(o.value(QLatin1String("hosts")), out) || !Windows(o, out))
            return Fail(FProblem);
        return out;
    }

    QString Problem() const { return FProblem; }

private:
    // Only the first problem is kept, so the reason reported is the innermost one; the later
    // Fail(FProblem) calls on the way out change nothing.
    std::nullopt_t Fail(const QString& why) {
        if (FProblem.isEmpty())
            FProblem = why;
        return std::nullopt;
    }

    bool Refuse(const QString& why) {
        Fail(why);
        return false;
    }

    int Size(const QJsonValue& v) { return WholeNumber(v, 0, kMaxExtent).value_or(0); }

    // The form of a name: nullptr for a name no window has (left out); a name
    // placed twice fails.
    std::optional<TDockableForm*> Place(const QJsonValue& v) {
        // A non-text fails; a name no window has gives a null form, which is a skip, not a
        // failure.
        if (!v.isString())
            return Fail(QStringLiteral("a window name is not a text"));
        TDockableForm* form = FForms.value(v.toString());
        if (!form)
            return nullptr;
        // FPlaced spans the whole parse, so panels, hosts and floating windows together may hold
        // each window only once.
        if (FPlaced.contains(form))
            return Fail(QStringLiteral("window \"%1\" is placed twice").arg(v.toString()));
        FPlaced.insert(form);
        return form;
    }

    std::optional<QRect> Rect(const QJsonValue& v) {
        // Coordinates may be negative within the bounds; width and height must be at least 1.
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != 4)
            return Fail(QStringLiteral("a rectangle is not four numbers"));
        const auto x = WholeNumber(a[0], -kMaxCoordinate, kMaxCoordinate);
        const auto y = WholeNumber(a[1], -kMaxCoordinate, kMaxCoordinate);
        const auto w = WholeNumber(a[2], 1, kMaxExtent);
        const auto h = WholeNumber(a[3], 1, kMaxExtent);
        if (!x || !y || !w || !h)
            return Fail(QStringLiteral("a rectangle is out of range"));
        return QRect(*x, *y, *w, *h);
    }

    // A leaf form of nullptr and no children is an empty tile (left out above).
    std::optional<TDockTile> Tile(const QJsonValue& v, int depth) {
        // depth starts at 0 at each root, so up to 33 nested levels pass.
        if (depth > kMaxDepth)
            return Fail(QStringLiteral("the tiling is nested too deeply"));
        TDockTile tile;
        if (v.isString()) {
            const auto form = Place(v);
            if (!form)
                return std::nullopt;
            tile.form = *form;
            return tile;
        }
        if (!v.isObject())
            return Fail(QStringLiteral("a tile is neither a window nor a splitter"));
        const QJsonObject o = v.toObject();
        const QString orientation = o.value(QLatin1String("orientation")).toString();
        if (orientation != kHorizontal && orientation != kVertical)
            return Fail(QStringLiteral("a splitter has no orientation"));
        tile.orientation = orientation == kHorizontal ? Qt::Horizontal : Qt::Vertical;
        const QJsonValue childrenValue = o.value(QLatin1String("children"));
        if (!childrenValue.isArray())
            return Fail(QStringLiteral("a splitter has no children"));
        const QJsonArray children = childrenValue.toArray();
        const QJsonArray sizes = o.value(QLatin1String("sizes")).toArray();
        const QJsonArray stretch = o.value(QLatin1String("stretch")).toArray();
        // Sizes count only when there is exactly one per child; the first invalid size turns sized
        // off for the rest.
        bool sized = sizes.size() == children.size();
        for (qsizetype i = 0; i < children.size(); ++i) {
            std::optional<TDockTile> child = Tile(children[i], depth + 1);
            if (!child)
                return std::nullopt;
            // An empty child is dropped together with its stretch and size.
            if (!child->IsLeaf() && child->children.empty())
                continue;
            // A missing or invalid stretch becomes 0.
            child->stretch = i < stretch.size() ? WholeNumber(stretch[i], 0, 255).value_or(0) : 0;
            const auto size = sized ? WholeNumber(sizes[i], 0, kMaxExtent) : std::nullopt;
            sized = sized && size.has_value();
            if (size)
                tile.sizes << *size;
            tile.children.push_back(std::move(*child));
        }
        // Sizes are kept only when every kept child had a valid one: children [A, B] with sizes
        // [200, -5] fail at -5, sized turns false, and the tile keeps no sizes.
        if (!sized || tile.sizes.size() != qsizetype(tile.children.size()))
            tile.sizes.clear();
        return tile;
    }

    bool Hosts(const QJsonValue& v, TParsedLayout& out) {
        // A layout without hosts is valid.
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isArray())
            return Refuse(QStringLiteral("the hosts are not a list"));
        for (const QJsonValue& h : v.toArray()) {
            const QJsonObject o = h.toObject();
            const QString kind = o.value(QLatin1String("kind")).toString();
            TParsedHost host;
            host.tab = kind == QLatin1String("tab");
            // A non-object yields an empty object from toObject, hence an empty kind, and is
            // refused here.
            if (!h.isObject() || (!host.tab && kind != QLatin1String("conjoin")))
                return Refuse(QStringLiteral("a host of unknown kind"));
            const auto rect = Rect(o.value(QLatin1String("rect")));
            if (!rect)
                return false;
            host.rect = *rect;
            QList<TDockableForm*> members;
            if (host.tab) {
                const QJsonValue pages = o.value(QLatin1String("pages"));
                if (!pages.isArray())
                    return Refuse(QStringLiteral("a tab host has no pages"));
                for (const QJsonValue& page : pages.toArray()) {
                    const auto form = Place(page);
                    if (!form)
                        return false;
                    if (*form)
                        host.pages << *form;
                }
                // current is looked up without Place, so naming it does not count as placing the
                // window; an unknown or absent name gives null.
                host.current = FForms.value(o.value(QLatin1String("current")).toString());
                members = host.pages;
            } else {
                const auto tiling = Tile(o.value(QLatin1String("tiling")), 0);
                if (!tiling)
                    return false;
                host.tiling = *tiling;
                members = Leaves(host.tiling);
            }
            // A host holds two windows or more; with one known window left, that
            // window floats where the host was.
            if (members.size() == 1)
                out.floating.append({members.first(), host.rect});
            else if (members.size() > 1)
                out.hosts.push_back(std::move(host));
        }
        return true;
    }

    bool Windows(const QJsonObject& layout, TParsedLayout& out) {
        const QJsonValue v = layout.value(QLatin1String("windows"));
        // The windows object is the one part every layout must have.
        if (!v.isObject())
            return Refuse(QStringLiteral("the windows are missing"));
        const QJsonObject windows = v.toObject();
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            TDockableForm* form = FForms.value(it.key());
            // Names no window has are skipped without their values being checked.
            if (!form)
                continue;
            if (!it.value().isObject())
                return Refuse(QStringLiteral("window \"%1\" is malformed").arg(it.key()));
            const QJsonObject w = it.value().toObject();
            const QJsonValue visible = w.value(QLatin1String("visible"));
            // An absent visible counts as hidden; any non-bool fails.
            if (!visible.isUndefined() && !visible.isBool())
                return Refuse(QStringLiteral("window \"%1\" is malformed").arg(it.key()));
            if (visible.toBool())
                out.visible.insert(form);
            const QJsonArray undocked = w.value(QLatin1String("undocked")).toArray();
            // An undocked value that is not two valid numbers is ignored, not a failure.
            if (undocked.size() == 2) {
                const auto width = WholeNumber(undocked[0], 1, kMaxExtent);
                const auto height = WholeNumber(undocked[1], 1, kMaxExtent);
                if (width && height)
                    out.undocked.insert(form, QSize(*width, *height));
            }
            const QJsonValue floating = w.value(QLatin1String("floating"));
            if (floating.isUndefined())
                continue;
            // Floating goes through Place, so a window already in a panel or host fails the whole
            // layout.
            if (!Place(QJsonValue(it.key())))
                return false;
            const auto rect = Rect(floating);
            if (!rect)
                return false;
            out.floating.append({form, *rect});
        }
        return true;
    }

    QHash<QString, TDockableForm*> FForms;
    // Every window placed so far in this parse.
    QSet<TDockableForm*> FPlaced;
    QString FProblem;
};

QWidget* OwnerOf(TDockableForm* form) {
    // The owner of the form's frame; null when the form or its frame is missing.
    return form && form->Frame() ? form->Frame()->Owner() : nullptr;
}

// The floating size a window had before it was docked, so that undocking it later
// gives that size back.
void GiveUndockedSize(TDockableForm* form, const TParsedLayout& layout) {
    // A form with no saved size gets an invalid QSize from value and is left alone; otherwise it
    // floats at its frame's current position with the saved size, pulled onto a screen.
    const QSize size = layout.undocked.value(form);
    if (size.isValid())
        form->ManualFloat(PullOntoScreen(QRect(form->Frame()->pos(), size)));
}

} // namespace

// Returns rect unchanged when there are no screens or rect is empty. The caption strip is the
// rect's top edge, bar pixels tall. The rect is reachable when the screen covering most of that
// strip covers at least min(40, width) of its width and its full height.
QRect PullOntoScreen(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || rect.isEmpty())
        return rect;
    const int bar = TDockCaptionBar::BarHeight + TFramelessWindow::ResizeMargin;
    const QRect captionStrip(rect.left(), rect.top(), rect.width(), bar);

    QScreen* best = nullptr;
    QRect bestPart;
    for (QScreen* screen : screens) {
        const QRect part = screen->availableGeometry().intersected(captionStrip);
        // Strict > keeps the first screen on a tie, and a screen with no overlap is never chosen
        // here.
        if (part.width() * part.height() > bestPart.width() * bestPart.height()) {
            best = screen;
            bestPart = part;
        }
    }
    // A rect at x=-300, 320 wide, beside a screen starting at x=0 overlaps it only 20 px, below
    // 40, so it counts as unreachable.
    const bool reachable =
        best && bestPart.width() >= std::min(kGrip, rect.width()) && bestPart.height() >= bar;
    if (!reachable) {
        // The screen nearest to the window's centre.
        auto distance = [&](QScreen* screen) {
            const QRect g = screen->availableGeometry();
            const QPoint c = rect.center();
            // Distance is zero when the centre lies inside the screen.
            const int dx = std::max({g.left() - c.x(), 0, c.x() - g.right()});
            const int dy = std::max({g.top() - c.y(), 0, c.y() - g.bottom()});
            return qint64(dx) * dx + qint64(dy) * dy;
        };
        // An unreachable rect goes to the screen nearest its centre.
        best = *std::min_element(screens.begin(), screens.end(),
                                 [&](QScreen* a, QScreen* b) { return distance(a) < distance(b); });
    }
    const QRect avail = best->availableGeometry();
    QRect out = rect;
    // In either case the size is capped at that screen's available size.
    out.setSize(rect.size().boundedTo(avail.size()));
    if (!reachable) {
        // An unreachable rect is centred on the chosen screen; a reachable one that fits keeps its
        // position even if partly off screen.
        out.moveCenter(avail.center());
    } else if (out.size() != rect.size()) {
        // Shrunk for a smaller screen: it lies wholly on that screen.
        out.moveLeft(std::clamp(out.left(), avail.left(), avail.right() - out.width() + 1));
        out.moveTop(std::clamp(out.top(), avail.top(), avail.bottom() - out.height() + 1));
    }
    return out;
}

QJsonObject SaveDockLayout(const TDockArea& area, const TNamedDockForms& forms) {
    QHash<TDockableForm*, QString> names;
    // Reverse map for TileJson; forms without a name are saved as null and then dropped.
    for (const auto& [name, form] : forms)
        if (form)
            names.insert(form, name);

    QJsonObject o;
    o[QLatin1String("version")] = kVersion;
    o[QLatin1String("leftWidth")] = area.LeftWidth();
    o[QLatin1String("bottomHeight")] = area.BottomHeight();
    const std::pair<const char*, TDockPanel*> panels[] = {{"left", area.LeftDockPanel()},
                                                          {"bottom", area.BottomDockPanel()},
                                                          {"central", area.Panel1()}};
    // Empty panels are left out, which the parser reads as empty again.
    for (const auto& [key, panel] : panels)
        if (!panel->IsEmpty())
            o[QLatin1String(key)] = TileJson(panel->Tiling(), names);

    QJsonArray hosts;
    QSet<QWidget*> seen;
    QJsonObject windows;
    for (const auto& [name, form] : forms) {
        if (!form)
            continue;
        QJsonObject w;
        w[QLatin1String("visible")] = !form->isHidden();
        if (form->UndockedSize().isValid() && !form->UndockedSize().isEmpty())
            w[QLatin1String("undocked")] =
                QJsonArray{form->UndockedWidth(), form->UndockedHeight()};
        // A window never placed (a browser not opened yet) keeps its first-show rule.
        if (form->IsFloating() && form->HasFloatingPlace())
            w[QLatin1String("floating")] = RectJson(form->Frame()->geometry());
        windows[name] = w;

        // Each host is written once, when its first named member comes up; a form in a conjoin
        // host is not checked for a tab host.
        if (TConjoinDockHost* host = form->HostConjoin(); host && !seen.contains(host)) {
            seen.insert(host);
            QJsonObject h;
            h[QLatin1String("kind")] = QStringLiteral("conjoin");
            h[QLatin1String("rect")] = RectJson(host->geometry());
            h[QLatin1String("tiling")] = TileJson(host->Site()->Tiling(), names);
            hosts.append(h);
        } else if (TTabDockHost* tab = form->HostTab(); tab && !seen.contains(tab)) {
            seen.insert(tab);
            QJsonObject h;
            h[QLatin1String("kind")] = QStringLiteral("tab");
            h[QLatin1String("rect")] = RectJson(tab->geometry());
            QJsonArray pages;
            for (TDockableForm* page : tab->DockClients())
                if (names.contains(page))
                    pages.append(names.value(page));
            h[QLatin1String("pages")] = pages;
            // Written only when the current page is a TDockFrame; an unnamed form gives a name no
            // window has, so restore picks no page.
            if (auto* frame = qobject_cast<TDockFrame*>(tab->PageControl1()->currentWidget()))
                h[QLatin1String("current")] = names.value(frame->Form());
            hosts.append(h);
        }
    }
    o[QLatin1String("hosts")] = hosts;
    o[QLatin1String("windows")] = windows;
    return o;
}

void ClearDockLayout(TDockArea& area, const TNamedDockForms& forms) {
    // Hosts are collected before any window leaves them and held through QPointer, so a host gone
    // by the last loop is skipped.
    QList<QPointer<QWidget>> hosts;
    for (const auto& [name, form] : forms) {
        if (!form)
            continue;
        if (TConjoinDockHost* host = form->HostConjoin())
            hosts << host;
        if (TTabDockHost* host = form->HostTab())
            hosts << host;
    }
    // All windows are hidden first, then each docked one floats at its undocked rectangle, pulled
    // onto a screen.
    for (const auto& [name, form] : forms)
        if (form)
            form->hide();
    for (const auto& [name, form] : forms)
        if (form && form->IsDocked())
            form->ManualFloat(PullOntoScreen(form->UndockedFloatRect()));
    for (const QPointer<QWidget>& host : std::as_const(hosts)) {
        if (host) {
            host->hide();
            // deleteLater defers deletion until control returns to the event loop.
            host->deleteLater();
        }
    }
    // Panels go back to zero size and forget sizes the user set.
    area.RestorePanelSizes(0, 0);
    area.ForgetUserSizes();
}

bool RestoreDockLayout(TDockArea& area, const TNamedDockForms& forms, const QJsonObject& layout,
                       QString* problem) {
    // Parsing comes before clearing, so a bad layout leaves the current arrangement untouched and
    // reports why through problem when given.
    TLayoutParser parser(forms);
    const std::optional<TParsedLayout> parsed = parser.Parse(layout);
    if (!parsed) {
        if (problem)
            *problem = parser.Problem();
        return false;
    }
    ClearDockLayout(area, forms);

    TDockPanel* panels[] = {area.LeftDockPanel(), area.BottomDockPanel(), area.Panel1()};
    QList<std::pair<QPointer<TDockSite>, TDockTile>> tilings;
    // Leaves get their undocked size before the tiling is rebuilt, and the site is kept for the
    // size passes at the end.
    auto restoreTiling = [&](TDockSite* site, const TDockTile& tiling) {
        for (TDockableForm* form : Leaves(tiling))
            GiveUndockedSize(form, *parsed);
        site->RestoreTiling(tiling);
        tilings.append({site, tiling});
    };
    for (int i = 0; i < 3; ++i)
        if (parsed->panels[i])
            restoreTiling(panels[i], *parsed->panels[i]);

    QList<std::pair<TTabDockHost*, TDockableForm*>> currentPages;
    for (const TParsedHost& saved : parsed->hosts) {
        if (saved.tab) {
            // Parsed hosts hold at least two windows, so first() exists; the new host takes that
            // window's owner.
            auto* host = new TTabDockHost(OwnerOf(saved.pages.first()));
            host->setGeometry(PullOntoScreen(saved.rect));
            for (TDockableForm* page : saved.pages) {
                GiveUndockedSize(page, *parsed);
                page->ManualDock(host);
            }
            currentPages.append({host, saved.current});
        } else {
            auto* host = new TConjoinDockHost(OwnerOf(Leaves(saved.tiling).first()));
            host->setGeometry(PullOntoScreen(saved.rect));
            restoreTiling(host->Site(), saved.tiling);
        }
    }
    // Includes windows left alone from hosts that kept only one known member.
    for (const auto& [form, rect] : parsed->floating)
        form->ManualFloat(PullOntoScreen(rect));

    for (const auto& [name, form] : forms)
        if (form && parsed->visible.contains(form))
            ShowDockableForm(form);
    for (const auto& [host, current] : currentPages)
        if (current && current->HostTab() == host && !current->isHidden())
            host->PageControl1()->setCurrentWidget(current->Frame());
    area.RestorePanelSizes(parsed->leftWidth, parsed->bottomHeight);

    // The splitters take their sizes again once the windows have their final
    // geometry (the main window is usually shown after this).
    for (const auto& [site, tiling] : std::as_const(tilings)) {
        // Sizes are applied now and again from the event loop, where the QPointer skips a site
        // deleted in between.
        site->ApplyTilingSizes(tiling);
        QMetaObject::invokeMethod(
            site.data(),
            [site = site, tiling = tiling] {
                if (site)
                    site->ApplyTilingSizes(tiling);
            },
            Qt::QueuedConnection);
    }
    return true;
}
