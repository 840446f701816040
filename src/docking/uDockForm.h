#pragma once

// Base of every tool window. A tool window is pure content: the docking layer
// wraps it in a TDockFrame (caption bar with title and close button) that is
// either a frameless floating window or a tile inside a dock site, a conjoin
// host or a page of a tab host. Subclasses lay out their own children freely.

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <cstdint>

class TCommander;
class TDockFrame;
class TDockSite;
class TDockPanel;
class TConjoinDockHost;
class TTabDockHost;
enum class TDockAlign;

class TDockableForm : public QWidget {
    Q_OBJECT
public:
    // The owner is usually the main window: a floating tool window stays on top of it
    // and is destroyed with it.
    explicit TDockableForm(QWidget* owner = nullptr);
    ~TDockableForm() override;

    // Packet entry point of the dispatcher. Data[0] is the packet code; the buffer is
    // valid only during the call. The base class ignores every packet.
    virtual void Receive(const uint8_t* Data, uint32_t Size);

    TCommander* Commander() const { return FCommander; }
    void SetCommander(TCommander* commander) { FCommander = commander; }

    // Caption shown in the caption bar, on tab pages and in conjoin host captions.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Index of the window in the program's DockForms table (-1 until entered).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Screen position of the window when the user last pressed its caption bar.
    int UndockedLeft() const { return FUndockedLeft; }
    int UndockedTop() const { return FUndockedTop; }
    // Size the window had as a floating window before it was docked.
    QSize UndockedSize() const { return FUndockedSize; }
    int UndockedWidth() const { return FUndockedSize.width(); }
    int UndockedHeight() const { return FUndockedSize.height(); }

    bool FloatOnCloseDock() const { return FFloatOnCloseDock; }
    void SetFloatOnCloseDock(bool value) { FFloatOnCloseDock = value; }

    // False makes a drag of the caption bar a plain move: the window always floats.
    bool DragDockable() const { return FDragDockable; }
    void SetDragDockable(bool value) { FDragDockable = value; }

    // Whether other tool windows may be dropped onto this one. True while floating,
    // on a tab page or in a dock panel; false inside a conjoin host (the host's tiling
    // takes the drop there).
    bool IsDockSite() const { return FDockSite; }
    void SetDockSite(bool value) { FDockSite = value; }

    // Where the window sits now. At most one of these is non-null; all null = floating.
    TDockSite* HostDockSite() const;
    TDockPanel* HostDockPanel() const;
    TConjoinDockHost* HostConjoin() const;
    TTabDockHost* HostTab() const;
    bool IsFloating() const;
    bool IsDocked() const { return !IsFloating(); }

    // The frame (caption bar + this window) that the layer moves around; the
    // floating top-level window while the form floats.
    TDockFrame* Frame() const { return FFrame; }

    // Dock into a site (a main-window panel or a conjoin host's tiling), next to
    // relativeTo when given (it must sit in the same site), else along the site's edge.
    void ManualDock(TDockSite* site, TDockAlign align, TDockableForm* relativeTo = nullptr);
    // Dock as a new page of a tab host.
    void ManualDock(TTabDockHost* host);
    // Take the window out of where it sits and make it a floating window covering
    // screenRect (screen coordinates, caption bar included). Keeps its visibility.
    void ManualFloat(const QRect& screenRect);

    // Whether the floating window has been given a place yet (a window never shown
    // floating is centred on its owner when first shown).
    bool HasFloatingPlace() const { return FPlaced; }

    // The rectangle that FloatClient uses: from the window's client origin on screen,
    // as big as its undocked size.
    QRect UndockedFloatRect() const;

    // Shows or hides the window inside whatever holds it (frame, tile, tab page).
    void setVisible(bool visible) override;

signals:
    void CaptionChanged(const QString& caption);

protected:
    // Closing a tool window hides it and updates whatever holds it. Subclasses that
    // handle closing themselves call the base closeEvent first.
    void closeEvent(QCloseEvent* event) override;

    TCommander* FCommander = nullptr;

private:
    friend class TDockFrame;
    friend class TDockSite;
    friend class TTabDockHost;
    friend class TTransparentDragDockObject;

    void RecordUndockedPosition();
    // Frame size for the window's own size (set by resize() or its size hint).
    QSize NaturalFrameSize() const;
    // Takes the form out of its site or tab host, telling it where the form goes.
    void Detach(QObject* newTarget);

    TDockFrame* FFrame = nullptr;
    // Where the form sits; kept by the site or host (cleared when it goes away).
    TDockSite* FSite = nullptr;
    TTabDockHost* FTabHost = nullptr;
    int FTag = -1;
    int FUndockedLeft = 0;
    int FUndockedTop = 0;
    QSize FUndockedSize;
    bool FFloatOnCloseDock = false;
    bool FDragDockable = true;
    bool FDockSite = true;
    // The floating frame has been given a place (by ManualFloat or a first show).
    bool FPlaced = false;
};
