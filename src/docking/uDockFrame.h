#pragma once

// The frame around a tool window: our caption bar (title, close button) above the
// window. Floating, the frame is a frameless top-level window resizable at its edges;
// docked, it is one tile of a site or a tab page (caption bar hidden).

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;
class TDockableForm;
class TTransparentDragDockObject;

// Caption bar: title and close button. Pressing it records the window's undocked
// position; dragging it past the drag distance starts a dock drag (or moves the
// window when it is not dockable).
class TDockCaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit TDockCaptionBar(QWidget* parent);
    void SetTitle(const QString& title);
    QString Title() const;
    QToolButton* CloseButton() const { return FClose; }
    // A host's own bar is drawn darker than the bars of the windows it holds.
    void SetHostBar(bool value);
    static constexpr int BarHeight = 20;

signals:
    void Pressed(const QPoint& globalPos);
    void DragStarted(const QPoint& globalPos);
    void DragMoved(const QPoint& globalPos);
    void DragDropped(const QPoint& globalPos);
    void DragCancelled();
    void CloseClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* FTitle;
    QToolButton* FClose;
    QPoint FPressPos;
    bool FPressed = false;
    bool FDragging = false;
    bool FHostBar = false;
};

// A frameless top-level window that can be resized at its edges. Subclasses keep
// contents margins of ResizeMargin so the edges are not covered by children.
class TFramelessWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFramelessWindow(QWidget* parent);
    static constexpr int ResizeMargin = 4;
    // Frameless, on top of its owner, resizable.
    void MakeFloatingWindow(QWidget* owner);

protected:
    bool ResizeEnabled() const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edges EdgesAt(const QPoint& pos) const;
    Qt::Edges FResizeEdges;
    QRect FStartGeometry;
    QPoint FStartPos;
};

class QVBoxLayout;

// A floating window that holds tool windows (conjoin and tab hosts): a darker caption
// bar on top that moves the window and whose close button closes it, showing the
// window's title. Subclasses add their content to HostLayout() below the bar.
class TDockHostWindow : public TFramelessWindow {
    Q_OBJECT
public:
    explicit TDockHostWindow(QWidget* owner);

    TDockCaptionBar* CaptionBar() const { return FCaptionBar; }
    QString Caption() const { return windowTitle(); }

protected:
    QVBoxLayout* HostLayout() const { return FLayout; }

private:
    QVBoxLayout* FLayout;
    TDockCaptionBar* FCaptionBar;
    QPoint FGrab;
};

class TDockFrame : public TFramelessWindow {
    Q_OBJECT
public:
    TDockFrame(TDockableForm* form, QWidget* owner);
    ~TDockFrame() override;

    TDockableForm* Form() const { return FForm; }
    QWidget* Owner() const { return FOwner; }
    // Screen rectangle of the frame, floating or docked.
    QRect ScreenRect() const;
    TDockCaptionBar* CaptionBar() const { return FCaptionBar; }
    bool IsFloating() const { return isWindow(); }
    void SetCaptionBarVisible(bool visible);
    // Turns the frame into a floating window at screenRect, owned by the form's owner.
    void Float(const QRect& screenRect);
    // The drag in progress, if any (tests look at it).
    TTransparentDragDockObject* CurrentDrag() const { return FDrag.get(); }
    // Starts a dock drag of the form as if its caption bar was grabbed at globalPos.
    void BeginDrag(const QPoint& globalPos);
    void ContinueDrag(const QPoint& globalPos);
    void EndDrag(const QPoint& globalPos);
    void CancelDrag();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TDockableForm;
    TDockableForm* FForm;
    QPointer<QWidget> FOwner;
    TDockCaptionBar* FCaptionBar;
    std::unique_ptr<TTransparentDragDockObject> FDrag;
};
