// The printed report of a record table: A4 landscape, 10 mm margins, a title
// on the first page, a two-level page header on every page, one 5 mm band per
// row and an "n/N" footer.
//
// Pages are painted one at a time on request and the page count is worked
// out from the row count, so a table of a million rows previews and prints
// without laying out the pages that are not looked at.
#pragma once

#include "LocaleDateTime.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPointF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class RecordStore;

class RecordReport {
public:
    // Lengths in the painter's units: hundredths of a millimetre.
    static constexpr int Unit = 100;
    static constexpr int UsableWidth = 277 * Unit;
    static constexpr int UsableHeight = 190 * Unit;

    // `title`: "Test Data" for the record table, "Save Data" for the
    // saved-readings browser. `printed` is shown under the title. The report
    // covers the rows `store` holds now.
    RecordReport(const RecordStore& store, const QString& title, const QDateTime& printed,
                 const QLocale& locale = QLocale());

    static QPageLayout PageLayout();

    int PageCount() const;
    // Rows on page `page` (0-based): first row and count.
    int FirstRow(int page) const;
    int RowsOnPage(int page) const;

    // Paints page `page` (0-based). The painter's origin is the top-left
    // corner of the usable area and its unit a hundredth of a millimetre
    // (see SetUpPainter).
    void PaintPage(QPainter& painter, int page) const;

    // Scales and moves `painter` on a device of `dotsPerInch` so that
    // PaintPage draws with the usable area's top-left corner at `origin`
    // (device pixels).
    static void SetUpPainter(QPainter& painter, double dotsPerInch, QPointF origin = {});

    // Renders pages first..last (0-based, inclusive) to `device` (a printer
    // or a PDF writer set up with PageLayout()). `progress`, when given, is
    // called before each page with the number of pages done and may return
    // false to stop. False when stopped or when the device refused to paint.
    bool Render(QPagedPaintDevice& device, int first, int last,
                const std::function<bool(int)>& progress = {}) const;

    enum class Outcome { Done, Cancelled, Failed };
    // Writes every page to a PDF file through a temporary file renamed over
    // the old one; `error` says what went wrong on Failed.
    Outcome WritePdf(const QString& fileName, QString& error,
                     const std::function<bool(int)>& progress = {}) const;

    QString Title() const { return FTitle; }
    // The time column's text: the locale's short date and a time with seconds.
    QString TimeText(double dateTime) const;

private:
    const RecordStore& FStore;
    int FRows; // rows when the report was made: rows logged meanwhile wait for the next report
    QString FTitle;
    QString FPrinted;
    LocaleDateTimeForm FTimeForm;
    QFont FFont;
};
