#pragma once

// Dock sites: a widget that tiles docked tool windows (each in its frame with a
// caption bar) in nested splitters, and the main window's three panels built on it.
//
// The main window makes a TDockArea its central widget (TDockArea(this, this)) and
// places its tool windows with ManualDock, e.g. the record table with
// form->ManualDock(area->LeftDockPanel(), TDockAlign::Client) and the LCD panel above
// it with TDockAlign::Top. Docking opens a panel; closing or hiding its last shown
// window collapses it; resizing the main window applies the 400-pixel rule by itself.
// View commands bring a hidden window back with ShowDockableForm (DockingUtils.h).

#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

class QSplitter;
class TDockableForm;
class TDockArea;
enum class TDockAlign;

// A site's tiling as a tree, for saving and restoring the layout: a leaf holds a
// tool window, any other node is a splitter of its children.
struct TDockTile {
    TDockableForm* form = nullptr;
    Qt::Orientation orientation = Qt::Vertical;
    std::vector<TDockTile> children;
    // Pixel sizes of the children along the splitter (may be empty).
    QList<int> sizes;
    // Share of the splitter's growth that this tile takes.
    int stretch = 0;

    bool IsLeaf() const { return form != nullptr; }
};

class TDockSite : public QWidget {
    Q_OBJECT
public:
    explicit TDockSite(QWidget* parent = nullptr);
    ~TDockSite() override;

    // Docked windows in docking order.
    QList<TDockableForm*> DockClients() const { return FClients; }
    int DockClientCount() const { return FClients.size(); }
    int VisibleDockClientCount() const;
    bool IsEmpty() const { return FClients.isEmpty(); }

    // Site rules: which windows it takes, and the rectangle (screen coordinates) it
    // proposes for a drop at globalPos; a null rectangle refuses the drop there.
    virtual bool AcceptsClient(TDockableForm* form) const;
    virtual QRect DockPreviewRect(TDockableForm* form, const QPoint& globalPos) const;
    // A drop of form at globalPos: where it goes (alignment and neighbour).
    virtual TDockAlign DropAlign(TDockableForm* form, const QPoint& globalPos,
                                 TDockableForm** relativeTo) const;

    // The tile under a screen point, if any (excluding `skip`).
    TDockableForm* ClientAt(const QPoint& globalPos, TDockableForm* skip = nullptr) const;

    // Re-lays out the docked windows (after size changes of the site).
    void ResetBounds();

    // The tiling as it is now; the root is always a splitter node.
    TDockTile Tiling() const;
    // Rebuilds the tiling of an empty site from tiling (each window taken from
    // wherever it sits), then applies the saved sizes. A tree that differs from
    // what the site would build itself (lone children, empty splitters) is
    // simplified first.
    void RestoreTiling(const TDockTile& tiling);
    // Applies the sizes of tiling again, where the site's tree still has its shape
    // (once the site has its final size).
    void ApplyTilingSizes(const TDockTile& tiling);

signals:
    void ClientDocked(TDockableForm* form);
    void ClientUndocked(TDockableForm* form);
    void ClientVisibilityChanged(TDockableForm* form);

protected:
    // Handlers around docking: after a window came in, before one leaves. newTarget is
    // the site or host it goes to (nullptr when it floats).
    virtual void DockDrop(TDockableForm* form);
    virtual void UnDock(TDockableForm* form, QObject* newTarget);
    // A docked window is being closed (it is still visible).
    virtual void ClientClosing(TDockableForm* form);
    virtual void ClientShown(TDockableForm* form);
    // A docked window was hidden (closed or hidden by a view command).
    virtual void ClientHidden(TDockableForm* form);
    virtual void ClientTitleChanged(TDockableForm* form);

private:
    friend class TDockableForm;
    void Insert(TDockableForm* form, TDockAlign align, TDockableForm* relativeTo);
    void Remove(TDockableForm* form, QObject* newTarget);
    void PruneSplitters();
    // Splitters hide widgets they give away; tiles show exactly their shown windows.
    void SyncFrameVisibility();
    QSplitter* NewSplitter(Qt::Orientation orientation);

    QSplitter* FRoot;
    QList<TDockableForm*> FClients;
};

// A dock panel of the main window.
class TDockPanel : public TDockSite {
    Q_OBJECT
public:
    enum class Kind { Left, Bottom, Central };
    TDockPanel(Kind kind, TDockArea* area);
    Kind PanelKind() const { return FKind; }
    TDockArea* Area() const { return FArea; }

    bool AcceptsClient(TDockableForm* form) const override;
    QRect DockPreviewRect(TDockableForm* form, const QPoint& globalPos) const override;
    TDockAlign DropAlign(TDockableForm* form, const QPoint& globalPos,
                         TDockableForm** relativeTo) const override;
    // Screen rectangle in which a drag reaches this panel even while it is collapsed.
    QRect InfluenceRect() const;

protected:
    void DockDrop(TDockableForm* form) override;
    void UnDock(TDockableForm* form, QObject* newTarget) override;
    void ClientClosing(TDockableForm* form) override;
    void ClientShown(TDockableForm* form) override;
    void ClientHidden(TDockableForm* form) override;

private:
    Kind FKind;
    TDockArea* FArea;
};

// The 4-pixel bar between a panel and the central panel; dragging it sizes the panel.
class TSplitterBar : public QWidget {
    Q_OBJECT
public:
    TSplitterBar(Qt::Orientation orientation, QWidget* parent);
    static constexpr int Thickness = 4;

signals:
    void Dragged(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation FOrientation;
    QPoint FLast;
};

// The main window's central arrangement: LeftDockPanel | VSplitter | (Panel1 over
// HSplitter over BottomDockPanel). Put it in the main window as central widget.
// Measures for panel sizes and previews come from mainForm (its client size).
class TDockArea : public QWidget {
    Q_OBJECT
public:
    explicit TDockArea(QWidget* mainForm, QWidget* parent = nullptr);

    TDockPanel* LeftDockPanel() const { return FLeft; }
    TDockPanel* BottomDockPanel() const { return FBottom; }
    TDockPanel* Panel1() const { return FCentral; }
    TSplitterBar* VSplitter() const { return FVSplitter; }
    TSplitterBar* HSplitter() const { return FHSplitter; }
    QWidget* MainForm() const { return FMainForm; }

    // Left panel width and bottom panel height (0 = collapsed).
    int LeftWidth() const { return FLeftWidth; }
    int BottomHeight() const { return FBottomHeight; }
    void SetLeftWidth(int width);
    void SetBottomHeight(int height);
    // The width the user gave the left panel by dragging its splitter (or that a
    // restored layout gave it); 0 when there is none and resizing opens it to
    // ResizeLeftWidth.
    int UserLeftWidth() const { return FUserLeftWidth; }
    // Panel sizes of a restored layout: a panel showing a window opens to its size
    // (a remembered one for the left panel), one showing none collapses.
    void RestorePanelSizes(int leftWidth, int bottomHeight);
    // Forgets the user's panel width (the start-up layout again).
    void ForgetUserSizes() { FUserLeftWidth = 0; }

    // Opens (a quarter of the main window wide / a third high) or collapses a panel.
    // Collapsing does nothing while the panel shows more than one visible window.
    void ShowDockPanel(TDockPanel* APanel, bool MakeVisible, TDockableForm* Client = nullptr);
    // The main window's resize rule: while the left panel shows a window it keeps
    // the width the user dragged it to, or opens to 400 pixels when the user has not,
    // always leaving the central panel MinCentralWidth. Run automatically whenever
    // the main window resizes.
    void FormResize();
    static constexpr int ResizeLeftWidth = 400;
    static constexpr int MinCentralWidth = 200;
    static constexpr int MinPanelSize = 30;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutPanels();
    // The left width clamped so that the central panel keeps its minimum.
    int ClampLeftWidth(int width) const;
    int ClampBottomHeight(int height) const;

    QWidget* FMainForm;
    TDockPanel* FLeft;
    TDockPanel* FBottom;
    TDockPanel* FCentral;
    TSplitterBar* FVSplitter;
    TSplitterBar* FHSplitter;
    int FLeftWidth = 0;
    int FBottomHeight = 0;
    int FUserLeftWidth = 0;
};
