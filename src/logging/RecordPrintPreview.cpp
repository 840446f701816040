/*
 * Builds a print-preview dialog around a RecordPageView, which paints one report page at a time
 * through RecordReport::PaintPage. The navigation buttons, the page spin box and the PageUp,
 * PageDown, Home and End keys all go through ShowPage. ShowPage clamps the page via SetPage and
 * then brings the controls in line in UpdateControls. The zoom buttons scale the view by 1.25 and
 * leave fit mode; fit mode, which is on at the start, refits the page whenever the scroll area's
 * viewport is resized. Print asks for a printer and a page range, and PrintTo renders those pages
 * through the report under a delayed progress dialog whose Cancel stops the job.
 */
#include "RecordPrintPreview.h"

#include "RecordLoader.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This is A4 landscape in millimetres with 10 mm margins, the same paper and margins as
// RecordReport::PageLayout, so the preview places text where the printer does.
const QSizeF kPaperMm(297, 210);
constexpr double kMarginMm = 10;

// The text serves as label, tooltip and accessible name; the object name lets the button be found
// with findChild.
QToolButton* toolButton(QWidget* parent, const QString& text, const QString& name,
                        QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setAccessibleName(text);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

RecordPageView::RecordPageView(const RecordReport& report, QWidget* parent)
    : QWidget(parent), FReport(report) {
    setAccessibleName(QStringLiteral("Report page"));
    // This applies the starting 2 px/mm so the widget gets its fixed size at once: 297×2+16 = 610
    // by 210×2+16 = 436 pixels.
    SetScale(FScale);
}

void RecordPageView::SetPage(int page) {
    // PageCount is at least 1, so the clamp range is never empty; requests past either end land on
    // the first or last page.
    page = std::clamp(page, 0, FReport.PageCount() - 1);
    if (page == FPage)
        return;
    FPage = page;
    setAccessibleDescription(
        QStringLiteral("Page %1 of %2").arg(FPage + 1).arg(FReport.PageCount()));
    update();
}

void RecordPageView::SetScale(double pixelsPerMm) {
    // Zoom is limited to 0.5–20 px/mm. The size is fixed, so the scroll area shows scroll bars
    // instead of squeezing the page.
    FScale = std::clamp(pixelsPerMm, 0.5, 20.0);
    // A grey border of 8 pixels around the paper.
    setFixedSize(
        QSize(qRound(kPaperMm.width() * FScale) + 16, qRound(kPaperMm.height() * FScale) + 16));
    update();
}

void RecordPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF paper(8, 8, kPaperMm.width() * FScale, kPaperMm.height() * FScale);
    p.fillRect(paper, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Pixels per mm times 25.4 gives the dots per inch that the report maps its units with. The
    // origin is the paper corner moved in by the 10 mm margin.
    RecordReport::SetUpPainter(p, FScale * 25.4,
                               paper.topLeft() + QPointF(kMarginMm * FScale, kMarginMm * FScale));
    FReport.PaintPage(p, FPage);
    // Every paint is counted, repaints of the same page included.
    ++FPainted;
}

RecordPrintPreview::RecordPrintPreview(const RecordReport& report, QWidget* parent,
                                       std::function<int(QDialog&)> runDialog)
    : QDialog(parent), FReport(report), FRunDialog(std::move(runDialog)) {
    setWindowTitle(QStringLiteral("Print Preview - %1").arg(report.Title()));
    setAccessibleName(windowTitle());
    resize(1000, 760);

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    auto* btnPrint = toolButton(bar, QStringLiteral("Print..."), QStringLiteral("btnPrint"),
                                QStyle::SP_DialogSaveButton);
    btnFirst = toolButton(bar, QStringLiteral("First"), QStringLiteral("btnFirst"),
                          QStyle::SP_MediaSkipBackward);
    btnPrior = toolButton(bar, QStringLiteral("Previous"), QStringLiteral("btnPrior"),
                          QStyle::SP_MediaSeekBackward);
    btnNext = toolButton(bar, QStringLiteral("Next"), QStringLiteral("btnNext"),
                         QStyle::SP_MediaSeekForward);
    btnLast = toolButton(bar, QStringLiteral("Last"), QStringLiteral("btnLast"),
                         QStyle::SP_MediaSkipForward);
    edtPage = new QSpinBox(bar);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    edtPage->setAccessibleName(QStringLiteral("Page"));
    // The spin box is 1-based while pages are 0-based; the slot below and UpdateControls convert
    // between the two.
    edtPage->setRange(1, report.PageCount());
    // Without keyboard tracking, valueChanged comes only once typing is finished, so typing 120
    // does not jump to pages 1 and 12 first.
    edtPage->setKeyboardTracking(false);
    lblPages = new QLabel(QStringLiteral("/ %1").arg(report.PageCount()), bar);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    auto* btnZoomIn =
        toolButton(bar, QStringLiteral("Zoom in"), QStringLiteral("btnZoomIn"), QStyle::SP_ArrowUp);
    auto* btnZoomOut = toolButton(bar, QStringLiteral("Zoom out"), QStringLiteral("btnZoomOut"),
                                  QStyle::SP_ArrowDown);
    auto* btnFit = toolButton(bar, QStringLiteral("Whole page"), QStringLiteral("btnFit"),
                              QStyle::SP_TitleBarNormalButton);
    auto* btnClose = toolButton(bar, QStringLiteral("Close"), QStringLiteral("btnClose"),
                                QStyle::SP_DialogCloseButton);
    row->addWidget(btnPrint);
    row->addSpacing(12);
    for (QWidget* w : {static_cast<QWidget*>(btnFirst), static_cast<QWidget*>(btnPrior),
                       static_cast<QWidget*>(edtPage), static_cast<QWidget*>(lblPages),
                       static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnLast)})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(btnZoomOut);
    row->addWidget(btnZoomIn);
    row->addWidget(btnFit);
    row->addStretch(1);
    row->addWidget(btnClose);

    // The view is created without a parent; setWidget below makes the scroll area its owner.
    FView = new RecordPageView(report);
    FView->setObjectName(QStringLiteral("RecordPageView"));
    FScroll = new QScrollArea(this);
    FScroll->setAlignment(Qt::AlignCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    FScroll->setWidget(FView);
    FScroll->setAccessibleName(QStringLiteral("Report pages"));
    // The viewport's resize events come to eventFilter, so fit mode can refit the page.
    FScroll->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(FScroll, 1);

    connect(btnPrint, &QToolButton::clicked, this, &RecordPrintPreview::Print);
    connect(btnFirst, &QToolButton::clicked, this, [this] { ShowPage(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { ShowPage(Page() - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { ShowPage(Page() + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { ShowPage(FReport.PageCount() - 1); });
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int value) { ShowPage(value - 1); });
    connect(btnZoomIn, &QToolButton::clicked, this, [this] {
        FFitted = false;
        FView->SetScale(FView->Scale() * 1.25);
    });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] {
        FFitted = false;
        FView->SetScale(FView->Scale() / 1.25);
    });
    connect(btnFit, &QToolButton::clicked, this, &RecordPrintPreview::FitPage);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    // This sets the spin box and button states for page 0 before the dialog is shown.
    UpdateControls();
}

int RecordPrintPreview::Page() const {
    return FView->Page();
}

void RecordPrintPreview::ShowPage(int page) {
    // UpdateControls runs even when SetPage left the page unchanged, so the controls always match
    // the page shown.
    FView->SetPage(page);
    UpdateControls();
}

void RecordPrintPreview::UpdateControls() {
    const int page = Page();
    const int last = FReport.PageCount() - 1;
    // valueChanged is blocked while the value is set; otherwise it would call ShowPage again.
    const QSignalBlocker block(edtPage);
    edtPage->setValue(page + 1);
    btnFirst->setEnabled(page > 0);
    btnPrior->setEnabled(page > 0);
    // With a single page, all four navigation buttons are disabled.
    btnNext->setEnabled(page < last);
    btnLast->setEnabled(page < last);
}

void RecordPrintPreview::FitPage() {
    FFitted = true;
    // This leaves 20 px of the viewport free: the view's 16 px grey border plus a little slack.
    // For example, a 1000×700 viewport gives 980×680 and a scale of min(980/297, 680/210) ≈
    // min(3.30, 3.24) = 3.24 px/mm, so the height decides.
    const QSize room = FScroll->viewport()->size() - QSize(20, 20);
    FView->SetScale(std::min(room.width() / kPaperMm.width(), room.height() / kPaperMm.height()));
}

bool RecordPrintPreview::eventFilter(QObject* watched, QEvent* event) {
    // The page follows the room it has until the user zooms.
    if (watched == FScroll->viewport() && event->type() == QEvent::Resize && FFitted)
        FitPage();
    // The event is not consumed, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void RecordPrintPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // The page keys go through ShowPage, which clamps at both ends; every other key keeps the
    // dialog's default handling.
    case Qt::Key_PageDown:
        ShowPage(Page() + 1);
        return;
    case Qt::Key_PageUp:
        ShowPage(Page() - 1);
        return;
    case Qt::Key_Home:
        ShowPage(0);
        return;
    case Qt::Key_End:
        ShowPage(FReport.PageCount() - 1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void RecordPrintPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    // The printer uses the same A4 landscape layout as the preview, so the printed pages match it.
    printer.setPageLayout(RecordReport::PageLayout());
    printer.setDocName(FReport.Title());
    QPrintDialog dialog(&printer, this);
    // Page numbers in the dialog are 1-based, from 1 to PageCount.
    dialog.setMinMax(1, FReport.PageCount());
    const int result = FRunDialog ? FRunDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    int first = 0;
    int last = FReport.PageCount() - 1;
    // fromPage and toPage are 1-based and 0 when unset; a range with no end page runs to the last
    // page. For example, pages 3 to 5 in the dialog give first = 2 and last = 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = printer.toPage() > 0 ? printer.toPage() - 1 : last;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // Current page prints only the page shown in the preview.
        first = last = Page();
    }
    PrintTo(printer, first, last);
}

bool RecordPrintPreview::PrintTo(QPrinter& printer, int first, int last) {
    // The progress dialog lives only for this call and is destroyed when PrintTo returns.
    DelayedProgress progress(this, QStringLiteral("Printing..."));
    const int pages = last - first + 1;
    // Render reports how many pages are finished so far. Once Step returns false after Cancel,
    // Render stops before the next page.
    return FReport.Render(printer, first, last,
                          [&](int done) { return progress.Step(done, pages); });
}
