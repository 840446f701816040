#include "ManualPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>

namespace {

// The document is laid out in pixels of a 96 dpi screen, then scaled to the page.
constexpr double kLayoutDpi = 96;

// Loads every picture the text names; returns the first one missing.
QString AddImages(QTextDocument& doc, const QString& markdown, const QString& imageDir) {
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    for (auto it = image.globalMatch(markdown); it.hasNext();) {
        const QString ref = it.next().captured(1);
        const QString path = QDir(imageDir).filePath(QFileInfo(ref).fileName());
        QImage picture(path);
        if (picture.isNull())
            return path;
        doc.addResource(QTextDocument::ImageResource, QUrl(ref), picture);
    }
    return {};
}

// Pictures no wider than the text.
void FitImages(QTextDocument& doc, double maxWidth) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (!format.isValid())
                continue;
            const QImage picture =
                doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (picture.isNull())
                continue;
            const double scale = std::min(1.0, maxWidth / picture.width());
            format.setWidth(picture.width() * scale);
            format.setHeight(picture.height() * scale);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

QString WriteManualPdf(const QString& markdown, const QString& imageDir, const QString& pdfPath) {
    QTextDocument doc;
    // Resources after the text: setting the text clears them. No HTML: a
    // placeholder such as "Bridge <serial> lost" is text, and taken as a tag it
    // would swallow the rest of the manual without a word.
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                              QTextDocument::MarkdownNoHTML));
    if (const QString missing = AddImages(doc, markdown, imageDir); !missing.isEmpty())
        return QStringLiteral("the picture %1 is missing").arg(missing);
    if (doc.isEmpty())
        return QStringLiteral("the manual is empty");
    QFont font = doc.defaultFont();
    font.setPointSizeF(10);
    doc.setDefaultFont(font);

    // Written beside the target and renamed at the end: a failed build leaves
    // the last good manual in place.
    QSaveFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(pdfPath, out.errorString());
    {
        QPdfWriter writer(&out);
        writer.setTitle(QStringLiteral("QL7350S User Manual"));
        writer.setCreator(QStringLiteral("QL7350S"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter));
        const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
        const double scale = writer.resolution() / kLayoutDpi;
        const double footer = 24; // layout pixels below the text for the page number
        const QSizeF page(paint.width() / scale, paint.height() / scale - footer);
        doc.setPageSize(page);
        FitImages(doc, page.width() - 2 * doc.documentMargin());

        QPainter painter(&writer);
        if (!painter.isActive())
            return QStringLiteral("cannot paint on %1").arg(pdfPath);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            painter.translate(0, -i * page.height());
            doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
            painter.restore();
            painter.save();
            painter.scale(scale, scale);
            // Pixels of the layout: a point size would be taken at the writer's 300 dpi.
            QFont footerFont = font;
            footerFont.setPixelSize(12);
            painter.setFont(footerFont);
            painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignCenter,
                             QStringLiteral("%1/%2").arg(i + 1).arg(pages));
            painter.restore();
        }
    }
    if (out.error() != QFileDevice::NoError || !out.commit())
        return QStringLiteral("cannot write %1: %2").arg(pdfPath, out.errorString());
    return {};
}
