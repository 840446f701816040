/*
 * Builds the chrome around tool windows: a caption bar that turns mouse input into press, drag and
 * drop signals, a frameless window base that resizes itself from its edges, a host window whose
 * bar moves the whole window, and the per-form TDockFrame. A caption-bar gesture emits Pressed,
 * then DragStarted once the drag distance is passed, DragMoved for each move, and finally
 * DragDropped on release or DragCancelled on Escape. TDockFrame turns these signals into a
 * TTransparentDragDockObject that it owns for the length of the drag, while TDockHostWindow just
 * moves itself. TDockFrame and TDockableForm point at each other, and each clears the other's
 * pointer when destroyed.
 */
#include "uDockFrame.h"

#include "DockingUtils.h"
#include "uDockForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TDockCaptionBar

TDockCaptionBar::TDockCaptionBar(QWidget* parent) : QWidget(parent) {
    // A fixed height lets NaturalFrameSize add exactly BarHeight for the bar.
    setFixedHeight(BarHeight);
    setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 2, 0);
    layout->setSpacing(2);
    FTitle = new QLabel(this);
    QFont font = FTitle->font();
    font.setBold(true);
    FTitle->setFont(font);
    // Transparent to the mouse so presses on the title reach the bar and can start a drag.
    FTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("btnClose"));
    FClose->setAutoRaise(true);
    // NoFocus keeps a click on the close button from pulling focus away from the window's content.
    FClose->setFocusPolicy(Qt::NoFocus);
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setIconSize(QSize(10, 10));
    // 16×16 on the 20-pixel bar.
    FClose->setFixedSize(BarHeight - 4, BarHeight - 4);
    FClose->setToolTip(tr("Close"));
    FClose->setAccessibleName(tr("Close"));
    layout->addWidget(FTitle, 1);
    layout->addWidget(FClose);
    connect(FClose, &QToolButton::clicked, this, &TDockCaptionBar::CloseClicked);
}

void TDockCaptionBar::SetTitle(const QString& title) {
    FTitle->setText(title);
    // The accessible name carries the title so screen readers can tell apart the close buttons of
    // several windows.
    FClose->setAccessibleName(title.isEmpty() ? tr("Close") : tr("Close %1").arg(title));
}

QString TDockCaptionBar::Title() const {
    return FTitle->text();
}

void TDockCaptionBar::SetHostBar(bool value) {
    FHostBar = value;
    update();
}

void TDockCaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    FPressed = true;
    FDragging = false;
    // Global positions are used throughout because the frame can be re-parented or moved during
    // the drag, which would shift local coordinates.
    FPressPos = event->globalPosition().toPoint();
    // Pressed fires on every left press, drag or not; TDockFrame records the undocked position on
    // it and TDockHostWindow the grab offset.
    emit Pressed(FPressPos);
    event->accept();
}

void TDockCaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (!FPressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->globalPosition().toPoint();
    if (!FDragging) {
        // Example: with a start drag distance of 10, a move 4 right and 5 down (Manhattan length
        // 9) is still a click, while 6 and 5 starts the drag.
        if ((pos - FPressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        FDragging = true;
        // Escape cancels the drag; the bar needs the keyboard for that.
        grabKeyboard();
        emit DragStarted(FPressPos);
    }
    // DragMoved is also sent for the very move that started the drag.
    emit DragMoved(pos);
    event->accept();
}

void TDockCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a press on this bar goes to the base class.
    if (event->button() != Qt::LeftButton || !FPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasDragging = FDragging;
    FPressed = false;
    FDragging = false;
    // A release before the drag distance was passed is a plain click: nothing beyond Pressed was
    // emitted.
    if (wasDragging) {
        releaseKeyboard();
        emit DragDropped(event->globalPosition().toPoint());
    }
    event->accept();
}

void TDockCaptionBar::keyPressEvent(QKeyEvent* event) {
    // Escape only cancels while dragging; otherwise it goes to the base class as usual.
    if (FDragging && event->key() == Qt::Key_Escape) {
        FPressed = false;
        FDragging = false;
        releaseKeyboard();
        emit DragCancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDockCaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor button = palette().color(QPalette::Button);
    // A host's own bar is drawn 12% darker than the bars of the windows it holds.
    const QColor base = FHostBar ? button.darker(112) : button;
    painter.fillRect(rect(), base);
    painter.setPen(base.darker(130));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

// ---------------------------------------------------------------- TFramelessWindow

TFramelessWindow::TFramelessWindow(QWidget* parent) : QWidget(parent) {
    // Mouse tracking delivers moves with no button pressed, so the cursor can change over the
    // edges.
    setMouseTracking(true);
}

void TFramelessWindow::MakeFloatingWindow(QWidget* owner) {
    // A tool window of its owner stays above it; frameless because the caption bar
    // is ours.
    setParent(owner, Qt::Tool | Qt::FramelessWindowHint);
    // The margins keep children off the edge band where presses start a resize.
    setContentsMargins(ResizeMargin, ResizeMargin, ResizeMargin, ResizeMargin);
}

bool TFramelessWindow::ResizeEnabled() const {
    // Only a top-level window resizes; a frame docked as a tile has no edges, and the site zeroes
    // its margins.
    return isWindow();
}

Qt::Edges TFramelessWindow::EdgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    if (!ResizeEnabled())
        return edges;
    // Example with width 200: x 0–3 is the left edge and x 196–199 the right; a point in a corner
    // has two edges set.
    if (pos.x() < ResizeMargin)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - ResizeMargin)
        edges |= Qt::RightEdge;
    if (pos.y() < ResizeMargin)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - ResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

static Qt::CursorShape CursorFor(Qt::Edges edges) {
    const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        // Top-left and bottom-right corners use the main-diagonal cursor, the other two corners
        // the back-diagonal one.
        const bool mainDiagonal =
            (edges & Qt::LeftEdge) ? bool(edges & Qt::TopEdge) : bool(edges & Qt::BottomEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (h)
        return Qt::SizeHorCursor;
    if (v)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

void TFramelessWindow::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges) {
        FResizeEdges = edges;
        // Geometry and pointer position at the press are kept so each move is computed from the
        // start, not accumulated step by step.
        FStartGeometry = geometry();
        FStartPos = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TFramelessWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!FResizeEdges) {
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        if (edges)
            setCursor(CursorFor(edges));
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - FStartPos;
    QRect g = FStartGeometry;
    // The minimum is the largest of the minimum size hint, 80×40 and any minimum size set on the
    // window.
    const QSize minSize = minimumSizeHint().expandedTo(QSize(80, 40)).expandedTo(minimumSize());
    if (FResizeEdges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + delta.x(), g.right() - minSize.width() + 1));
    if (FResizeEdges & Qt::RightEdge)
        g.setRight(qMax(g.right() + delta.x(), g.left() + minSize.width() - 1));
    if (FResizeEdges & Qt::TopEdge)
        g.setTop(qMin(g.top() + delta.y(), g.bottom() - minSize.height() + 1));
    if (FResizeEdges & Qt::BottomEdge)
        g.setBottom(qMax(g.bottom() + delta.y(), g.top() + minSize.height() - 1));
    setGeometry(g);
    event->accept();
}

void TFramelessWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (FResizeEdges && event->button() == Qt::LeftButton) {
        // Clearing the edges returns moves to cursor tracking.
        FResizeEdges = {};
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TFramelessWindow::paintEvent(QPaintEvent*) {
    // Docked, the frame paints nothing; floating, it fills with the window colour and draws a
    // one-pixel border on its outermost pixels.
    if (!isWindow())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- TDockHostWindow

TDockHostWindow::TDockHostWindow(QWidget* owner) : TFramelessWindow(nullptr) {
    MakeFloatingWindow(owner);
    FLayout = new QVBoxLayout(this);
    // The window's own margins leave room for resizing at the edges.
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FCaptionBar = new TDockCaptionBar(this);
    FCaptionBar->SetHostBar(true);
    FLayout->addWidget(FCaptionBar);

    connect(FCaptionBar, &TDockCaptionBar::Pressed, this,
            [this](const QPoint& pos) { FGrab = pos - geometry().topLeft(); });
    connect(FCaptionBar, &TDockCaptionBar::DragMoved, this,
            [this](const QPoint& pos) { move(pos - FGrab); });
    connect(FCaptionBar, &TDockCaptionBar::DragDropped, this,
            [this](const QPoint& pos) { move(pos - FGrab); });
    // The host's close button closes the whole host window, not one of the windows it holds.
    connect(FCaptionBar, &TDockCaptionBar::CloseClicked, this, &QWidget::close);
    // The bar's title follows the host's window title, which subclasses set.
    connect(this, &QWidget::windowTitleChanged, FCaptionBar, &TDockCaptionBar::SetTitle);
}

// ---------------------------------------------------------------- TDockFrame

TDockFrame::TDockFrame(TDockableForm* form, QWidget* owner)
    : TFramelessWindow(nullptr), FForm(form), FOwner(owner) {
    // A new frame is a floating window of the owner until a site or tab host takes it.
    MakeFloatingWindow(owner);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FCaptionBar = new TDockCaptionBar(this);
    layout->addWidget(FCaptionBar);
    // Re-parenting the form makes the frame the widget that floats or docks; stretch 1 gives the
    // form all the height below the bar.
    form->setParent(this);
    layout->addWidget(form, 1);

    // Recorded on each press, before any drag moves or docks the frame, so a docked form's
    // closeEvent can float it back at this spot.
    connect(FCaptionBar, &TDockCaptionBar::Pressed, this, [this] {
        if (FForm)
            FForm->RecordUndockedPosition();
    });
    connect(FCaptionBar, &TDockCaptionBar::DragStarted, this, &TDockFrame::BeginDrag);
    connect(FCaptionBar, &TDockCaptionBar::DragMoved, this, &TDockFrame::ContinueDrag);
    connect(FCaptionBar, &TDockCaptionBar::DragDropped, this, &TDockFrame::EndDrag);
    connect(FCaptionBar, &TDockCaptionBar::DragCancelled, this, &TDockFrame::CancelDrag);
    // Closing goes through the form so its closeEvent can notify the site and float it if asked
    // to.
    connect(FCaptionBar, &TDockCaptionBar::CloseClicked, this, [this] {
        if (FForm)
            FForm->close();
    });
}

TDockFrame::~TDockFrame() {
    // Any drag in progress ends before the form's back pointer is cleared.
    FDrag.reset();
    if (FForm)
        FForm->FFrame = nullptr;
}

QRect TDockFrame::ScreenRect() const {
    // Floating, geometry() is already in screen coordinates; docked, the frame's origin is mapped
    // to the screen.
    if (isWindow())
        return geometry();
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void TDockFrame::SetCaptionBarVisible(bool visible) {
    FCaptionBar->setVisible(visible);
}

void TDockFrame::Float(const QRect& screenRect) {
    // A frame just taken out of a site has no parent: give it back to the owner so it
    // stays above it and goes with it.
    if (!isWindow() || parentWidget() != FOwner)
        MakeFloatingWindow(FOwner);
    else
        setContentsMargins(ResizeMargin, ResizeMargin, ResizeMargin, ResizeMargin);
    // The caption bar is forced visible because a tab page hides it.
    SetCaptionBarVisible(true);
    setGeometry(screenRect);
}

void TDockFrame::BeginDrag(const QPoint& globalPos) {
    if (!FForm)
        return;
    // The drag object gets the form and the pointer's offset from the frame's top-left.
    FDrag = std::make_unique<TTransparentDragDockObject>(FForm, globalPos - ScreenRect().topLeft());
}

void TDockFrame::ContinueDrag(const QPoint& globalPos) {
    if (FDrag)
        FDrag->MoveTo(globalPos);
}

void TDockFrame::EndDrag(const QPoint& globalPos) {
    if (!FDrag)
        return;
    // Dropping may re-parent this frame; the drag object must not outlive its use.
    std::unique_ptr<TTransparentDragDockObject> drag = std::move(FDrag);
    drag->Drop(globalPos);
}

void TDockFrame::CancelDrag() {
    if (!FDrag)
        return;
    // Moved out first, as in EndDrag, so FDrag is already empty while Cancel runs.
    std::unique_ptr<TTransparentDragDockObject> drag = std::move(FDrag);
    drag->Cancel();
}

void TDockFrame::closeEvent(QCloseEvent* event) {
    // Closing the floating frame (window manager, shortcut) closes the tool window,
    // which hides the frame with it.
    event->ignore();
    // ignore() keeps the frame from hiding on its own; the form's close hides it through
    // setVisible, and a form already hidden is left alone.
    if (FForm && !FForm->isHidden())
        FForm->close();
}
