#pragma once

// Drop zones, the translucent drop preview and the drag that carries a tool window.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

class TDockableForm;
class TDockSite;
class TTabDockHost;

// Where a dropped window goes relative to its target. None: outside every zone.
enum class TDockAlign { None, Left, Top, Right, Bottom, Client };

// Zone of a point (client coordinates) over a window of the given client size.
// Zones are tested left, top, right, bottom, centre; left/top edges inclusive.
TDockAlign CalcDockZone(const QSize& clientSize, const QPoint& point);
// The preview rectangle of a zone, in client coordinates; null for None.
QRect DockZoneRect(const QSize& clientSize, TDockAlign zone);

// Borderless, highlight-coloured, 100/255 opaque, always on top, and transparent
// to the mouse: it shows where a dragged window would land.
class TTransparentForm : public QWidget {
    Q_OBJECT
public:
    explicit TTransparentForm(QWidget* parent = nullptr);
    static constexpr int Opacity = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What lies under the mouse during a drag.
struct TDockTarget {
    enum class Kind { None, Form, Site, TabHost };
    Kind kind = Kind::None;
    TDockableForm* form = nullptr; // Form: the window dropped onto
    TDockSite* site = nullptr;     // Site: the tiling that takes the drop
    TTabDockHost* tabHost = nullptr;
    TDockAlign zone = TDockAlign::None;
    TDockableForm* relativeTo = nullptr; // Site: the tile next to which it goes
    QRect dockRect;                      // proposed rectangle, screen coordinates
};

// Finds the drop target for `dragged` at a screen point. Floating tool windows and
// hosts are searched before other top-level windows; the dragged window is skipped.
TDockTarget FindDockTarget(TDockableForm* dragged, const QPoint& globalPos);

// Carries one dock drag of a tool window: tracks the target under the mouse, moves
// the translucent preview onto the proposed rectangle, and docks or floats the
// window on drop. A floating window being dragged follows the mouse.
class TTransparentDragDockObject {
public:
    // grabOffset: the mouse position relative to the window's frame.
    TTransparentDragDockObject(TDockableForm* control, const QPoint& grabOffset);
    ~TTransparentDragDockObject();
    TTransparentDragDockObject(const TTransparentDragDockObject&) = delete;
    TTransparentDragDockObject& operator=(const TTransparentDragDockObject&) = delete;

    void MoveTo(const QPoint& globalPos);
    void Drop(const QPoint& globalPos);
    void Cancel();

    TDockableForm* Control() const { return FControl; }
    const TDockTarget& Target() const { return FTarget; }
    QRect DockRect() const { return FDockRect; }
    TTransparentForm* Preview() const { return FPreview.get(); }

private:
    void DrawDragDockImage();
    void EraseDragDockImage();
    QRect FloatRect(const QPoint& globalPos) const;

    QPointer<TDockableForm> FControl;
    QPoint FGrabOffset;
    bool FWasFloating;
    // A docked window over its own tile: dropping there leaves it where it is.
    bool FOverSelf = false;
    // Where a floating window was when the drag began (a cancel puts it back).
    QRect FStartRect;
    TDockTarget FTarget;
    QRect FDockRect;
    std::unique_ptr<TTransparentForm> FPreview;
};

// Docks `dropped` onto the tool window `target` as a drop in `zone` would: beside the
// target in its panel or host tiling (the middle meaning below it), else into a tab
// host (middle) or a new conjoin host (edges), created with the target's bounds.
// Returns the host created or used, or nullptr when it went into a panel.
QWidget* DockOnto(TDockableForm* target, TDockableForm* dropped, TDockAlign zone);

// Brings a hidden tool window back where it sits: shows its tab host, its hidden
// conjoin host (with its caption updated) or opens its collapsed panel.
void ShowDockableForm(TDockableForm* form);
