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

using namespace wfdraw;

namespace {

const QString SaveFilters = QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg);;"
                                           "JPEG Image File (*.jpeg);;PNG Image File (*.png)");

} // namespace

// ---------------------------------------------------------------------------
// Dialogs

QString TQtWaveformDialogs::GetSaveFileName(QWidget* parent, const QString& filter,
                                            QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, selectedFilter);
}

void TQtWaveformDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

void TWaveform::contextMenuEvent(QContextMenuEvent* event) {
    // The right button's press started a drag of no size: end it first.
    if (FZooming) {
        EnsureScaled();
        EndDrag(FZoomSelectStartPt);
    }
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
    event->accept();
}

void TWaveform::CreatePopupMenu() {
    FPopupMenu = new QMenu(this);
    QAction* miSave = FPopupMenu->addAction(QStringLiteral("&Save"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miSave->setData(0);
    connect(miSave, &QAction::triggered, this, &TWaveform::SavePictureClick);
}

// --- picture export --------------------------------------------------------

bool TWaveform::SavePicture(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const char* format = nullptr;
    if (ext == QLatin1String("bmp"))
        format = "BMP";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "JPEG";
    else if (ext == QLatin1String("png"))
        format = "PNG";
    if (!format)
        return false;
    return Picture().save(fileName, format);
}

void TWaveform::SavePictureClick() {
    QString selectedFilter = SaveFilters.section(QStringLiteral(";;"), 0, 0);
    QString fileName = FDialogs->GetSaveFileName(this, SaveFilters, &selectedFilter);
    if (fileName.isEmpty())
        return;
    static const QStringList known{"bmp", "jpg", "jpeg", "png"};
    if (!known.contains(QFileInfo(fileName).suffix().toLower())) {
        // The chosen filter's extension, "(*.jpg)" giving ".jpg"; bitmap by default.
        QString ext = QStringLiteral(".bmp");
        const int open = selectedFilter.indexOf(QLatin1String("(*."));
        const int close = selectedFilter.indexOf(QLatin1Char(')'), open);
        if (open >= 0 && close > open + 3)
            ext = selectedFilter.mid(open + 2, close - open - 2);
        fileName += ext;
    }
    if (!SavePicture(fileName))
        FDialogs->Information(this, QStringLiteral("Failed to save file."));
}
