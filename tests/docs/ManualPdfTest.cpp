// The manual's PDF: Qt's text layout paginates it, pictures are required.

#include "ManualPdf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class ManualPdfTest : public QObject {
    Q_OBJECT
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        // An unreadable or missing file gives an empty array, so the startsWith and byte
        // comparisons below fail plainly instead of the helper reporting anything itself.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void longManualWithAPictureBecomesAPdfOfSeveralPages() {
        QTemporaryDir dir;
        QImage picture(1600, 900, QImage::Format_RGB32); // wider than the page
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(dir.filePath("shot.png")));
        QString markdown = "# Manual\n\n![A window](images/shot.png)\n\n";
        // Two hundred paragraphs are enough text to overflow a single page, which the page-count
        // check below depends on.
        for (int i = 0; i < 200; ++i)
            markdown += QStringLiteral("Paragraph %1 of the manual.\n\n").arg(i);
        const QString pdf = dir.filePath("User Manual.pdf");

        // WriteManualPdf returns an empty string on success and otherwise a description of the
        // problem, as the missing-picture test checks.
        QCOMPARE(WriteManualPdf(markdown, dir.path(), pdf), QString());
        const QByteArray bytes = ReadAll(pdf);
        QVERIFY(bytes.startsWith("%PDF-"));
        // One "/Type /Pages" for the page tree, one "/Type /Page" per page.
        QVERIFY2(bytes.count("/Type /Page") - bytes.count("/Type /Pages") > 1, "one page only");
        QVERIFY(bytes.contains("/Subtype /Image"));
    }

    // Texts of the program name their variable parts in angle brackets.
    void placeholdersInAngleBracketsAreTextAndNothingAfterThemIsLost() {
        // pdftotext reads the text back out of the PDF, so the placeholders are checked as they
        // are finally laid out.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("User Manual.pdf");
        // <serial> is written raw and \<name\> escaped for Markdown; both must come out as literal
        // text, and the following section must survive, showing nothing after a placeholder was
        // swallowed.
        const QString markdown =
            "# Manual\n\nThe status bar says \"Bridge <serial> lost\", and asks "
            "\"\\<name\\> already exists\".\n\n## Next section\n\nThe last words.\n";
        QCOMPARE(WriteManualPdf(markdown, dir.path(), pdf), QString());
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        // simplified() collapses line breaks and runs of spaces, so phrases wrapped across lines
        // still match.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        QVERIFY2(text.contains("Bridge <serial> lost"), qPrintable(text));
        QVERIFY2(text.contains("<name> already exists"), qPrintable(text));
        QVERIFY2(text.contains("The last words."), qPrintable(text));
    }

    void aMissingPictureIsNamedAndTheOldManualStays() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("User Manual.pdf");
        // The existing file has known bytes; after the failed write it must be byte-for-byte
        // unchanged, so the writer must not touch the target until the pictures are found.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-old");
        old.close();
        const QString problem =
            WriteManualPdf("# Manual\n\n![A window](images/gone.png)\n", dir.path(), pdf);
        QVERIFY2(problem.contains("gone.png"), qPrintable(problem));
        QCOMPARE(ReadAll(pdf), QByteArray("%PDF-old"));
    }
};

QTEST_MAIN(ManualPdfTest)
#include "ManualPdfTest.moc"
