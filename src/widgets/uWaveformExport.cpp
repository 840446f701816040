// Picture export and the chart's context menu.

#include "uWaveform.h"
#include "uWaveformDraw.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

using namespace wfdraw;

namespace {

// The first entry is the default choice in SavePictureClick. Each entry's "(*.ext)" part supplies
// an extension for names typed without one.
const QString SaveFilters = QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg);;"
                                           "JPEG Image File (*.jpeg);;PNG Image File (*.png);;"
                                           "SVG Drawing (*.svg);;PDF Document (*.pdf)");

enum class PictureKind { None, Raster, Svg, Pdf };

// Maps a lowercased suffix to a picture kind. rasterFormat is written only for the three raster
// kinds and is left untouched otherwise.
PictureKind KindOf(const QString& ext, const char** rasterFormat) {
    if (ext == QLatin1String("bmp"))
        *rasterFormat = "BMP";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        *rasterFormat = "JPEG";
    else if (ext == QLatin1String("png"))
        *rasterFormat = "PNG";
    else if (ext == QLatin1String("svg"))
        return PictureKind::Svg;
    else if (ext == QLatin1String("pdf"))
        return PictureKind::Pdf;
    else
        return PictureKind::None;
    // Reached only through the bmp, jpg/jpeg and png branches.
    return PictureKind::Raster;
}

} // namespace

// ---------------------------------------------------------------------------
// Dialogs

QString TQtWaveformDialogs::GetSaveFileName(QWidget* parent, const QString& filter,
                                            QString* selectedFilter) {
    // No caption and no starting directory; the result is empty when the dialog is cancelled.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, selectedFilter);
}

void TQtWaveformDialogs::Information(QWidget* parent, const QString& text) {
    // The box is titled with the application's name.
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

void TWaveform::contextMenuEvent(QContextMenuEvent* event) {
    // The right button's press started a drag of no size: end it first.
    if (FZooming) {
        EnsureScaled();
        EndDrag(FZoomSelectStartPt);
    }
    // The menu may not have been created; the event is accepted either way.
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
    event->accept();
}

void TWaveform::CreatePopupMenu() {
    // The menu is parented to the widget, so Qt deletes it with the widget.
    FPopupMenu = new QMenu(this);
    QAction* miSave = FPopupMenu->addAction(QStringLiteral("&Save"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miSave->setData(0);
    connect(miSave, &QAction::triggered, this, &TWaveform::SavePictureClick);
    FPopupMenu->addSeparator();
    // field is captured by reference in the slot, so it must outlive the action, as the member
    // flags passed below do. Each toggle hands the new checked state to SetCheckedOption, then
    // emits ViewOptionsChanged.
    auto option = [this](const QString& caption, const char* name, bool& field) {
        QAction* a = FPopupMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setChecked(field);
        connect(a, &QAction::triggered, this, [this, &field](bool checked) {
            SetCheckedOption(field, checked);
            emit ViewOptionsChanged();
        });
        return a;
    };
    miFitToData = option(QStringLiteral("Fit to data"), "miFitToData", FFitToData);
    miTimeAxis = option(QStringLiteral("Time axis"), "miTimeAxis", FTimeAxis);
}

// --- picture export --------------------------------------------------------

int TWaveform::CaptionHeight() const {
    // With no caption the band is 0 high, so exports add nothing above the chart.
    return CaptionText().isEmpty() ? 0 : QFontMetrics(font()).height() + 4;
}

void TWaveform::DrawCaption(QPainter& p) {
    const QString text = CaptionText();
    if (text.isEmpty())
        return;
    const int h = CaptionHeight();
    // The band is filled with the chart's background colour across the full width.
    p.fillRect(0, 0, std::max(width(), 1), h, FColor);
    p.setFont(font());
    p.setPen(FFontColor);
    DrawTextAt(p, FMargins.left(), 2, text, Anchor::TopLeft);
}

void TWaveform::DrawExport(QPainter& p) {
    // The chart as on the screen, cursor line included, under its caption.
    DrawCaption(p);
    // Shifts the chart below the caption band. PaintContent, given no raster, draws the series as
    // painter polylines.
    p.translate(0, CaptionHeight());
    PaintContent(p, nullptr);
    if (FIndicatorIndex != -1 && FIndicatorShow) {
        const int x = IndicatorX();
        if (x >= 0)
            DrawIndicator(p, x);
    }
}

bool TWaveform::SavePicture(const QString& fileName) {
    const char* rasterFormat = nullptr;
    // An unknown suffix fails at once, before any drawing.
    const PictureKind kind = KindOf(QFileInfo(fileName).suffix().toLower(), &rasterFormat);
    if (kind == PictureKind::None)
        return false;
    EnsureScaled();
    // The caption's band is added to the height, and both sizes are at least 1.
    const QSize size(std::max(width(), 1), std::max(height(), 1) + CaptionHeight());
    if (kind == PictureKind::Raster) {
        // The raster keeps the screen's exact pixels: the picture under a caption.
        QImage out(size, QImage::Format_RGB32);
        out.fill(FColor);
        {
            QPainter p(&out);
            DrawCaption(p);
            // Picture() already carries the cursor line.
            p.drawImage(0, CaptionHeight(), Picture());
        }
        // The result of save is the only check on the raster path.
        return out.save(fileName, rasterFormat);
    }
    // Vector outputs first check that the target directory is writable.
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isWritable())
        return false;
    QPainter p;
    if (kind == PictureKind::Svg) {
        QSvgGenerator svg;
        svg.setFileName(fileName);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        // A drawing pixel is a CSS pixel, so viewers show it at screen size.
        svg.setResolution(96);
        svg.setTitle(QStringLiteral("Chart"));
        svg.setDescription(CaptionText());
        if (!p.begin(&svg))
            return false;
        DrawExport(p);
        // Success needs both a clean end of painting and a non-empty file.
        return p.end() && QFileInfo(fileName).size() > 0;
    }
    // One page the size of the chart, a point per pixel.
    QPdfWriter pdf(fileName);
    // At 72 dpi one device unit is one point, so the page's size in points matches the chart's
    // pixels.
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(CaptionText());
    if (!p.begin(&pdf))
        return false;
    DrawExport(p);
    return p.end() && QFileInfo(fileName).size() > 0;
}

void TWaveform::SavePictureClick() {
    // The first filter (bitmaps) is preselected.
    QString selectedFilter = SaveFilters.section(QStringLiteral(";;"), 0, 0);
    QString fileName = FDialogs->GetSaveFileName(this, SaveFilters, &selectedFilter);
    if (fileName.isEmpty())
        return;
    const char* rasterFormat = nullptr;
    if (KindOf(QFileInfo(fileName).suffix().toLower(), &rasterFormat) == PictureKind::None) {
        // The chosen filter's extension, "(*.jpg)" giving ".jpg"; bitmap by default.
        QString ext = QStringLiteral(".bmp");
        // For "PNG Image File (*.png)", open lands on "(*." and close on ")", and mid yields
        // ".png". close > open + 3 requires at least one character after the dot.
        const int open = selectedFilter.indexOf(QLatin1String("(*."));
        const int close = selectedFilter.indexOf(QLatin1Char(')'), open);
        if (open >= 0 && close > open + 3)
            ext = selectedFilter.mid(open + 2, close - open - 2);
        fileName += ext;
    }
    // Covers an unknown kind, an unwritable directory and a failed write alike.
    if (!SavePicture(fileName))
        FDialogs->Information(this, QStringLiteral("Failed to save file."));
}
