#pragma once

// Saving and restoring where the tool windows are: which main-window panel,
// conjoin host or tab page holds each, the tilings and their sizes, floating
// rectangles, hidden or shown, and the panel sizes. The layout is a JSON object;
// windows are named by the caller, so a layout never depends on pointers.
//
// Restoring checks the whole layout first and changes nothing when it is
// unusable. Stale parts are tolerated: unknown window names are left out,
// windows the layout does not mention stay hidden and floating (the view
// commands bring them back), and every floating window or host is pulled onto a
// screen, so no window can become unreachable.

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <utility>

class TDockArea;
class TDockableForm;

using TNamedDockForms = QList<std::pair<QString, TDockableForm*>>;

QJsonObject SaveDockLayout(const TDockArea& area, const TNamedDockForms& forms);

// False (and *problem says why) when the layout is unusable; nothing has changed
// then. The splitters get their saved sizes once the main window is laid out.
bool RestoreDockLayout(TDockArea& area, const TNamedDockForms& forms, const QJsonObject& layout,
                       QString* problem = nullptr);

// Takes every window out of its panel or host, hidden and floating, and lets the
// hosts go: the starting point of a default or restored layout.
void ClearDockLayout(TDockArea& area, const TNamedDockForms& forms);

// A floating window's rectangle made reachable: kept when enough of its caption
// bar lies on a screen, else moved (and shrunk, for a screen smaller than the
// window) onto the screen nearest to it.
QRect PullOntoScreen(const QRect& rect);
