/*
 * Lays out and paints the record table as A4 landscape pages, in layout units where U is one
 * millimetre. The first page carries the title and print date above the table. Every page carries
 * a two-level header, 5 U bands holding one row each, and a page-number footer. The number of rows
 * that fit follows from the usable height, and PageCount, FirstRow and RowsOnPage derive the
 * paging from the row count taken at construction. PaintPage draws one page to any painter
 * prepared by SetUpPainter, which both the preview and Render use. Render sends a page range to a
 * paged device with a progress callback, and WritePdf uses it to write a PDF through a save file
 * that is committed only when every page was painted.
 */
#include "RecordReport.h"

#include "RecordStore.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>
#include <QVarLengthArray>
#include <algorithm>

namespace {

constexpr int U = RecordReport::Unit;

constexpr int kTitleHeight = 18 * U;
constexpr int kHeaderHeight = 13 * U;
constexpr int kHeaderTop = 1 * U;
constexpr int kBandHeight = 5 * U;
constexpr int kFooterHeight = 6 * U;
constexpr int kTextInset = U / 2; // text keeps clear of the frame lines

// The band boxes, from the left edge of the usable width: number, time, then
// the 13 fields in header order, each 16 mm.
struct Box {
    int x;
    int width;
};
// Each box starts where the one before it ends: 3 + 21 = 24, then 24 + 42 = 66, then steps of 16
// up to 258 + 16 = 274, which is kRight, the table's right edge.
constexpr Box kBoxes[RecordField::Count] = {
    {3 * U, 21 * U},   {24 * U, 42 * U},  {66 * U, 16 * U},  {82 * U, 16 * U},  {98 * U, 16 * U},
    {114 * U, 16 * U}, {130 * U, 16 * U}, {146 * U, 16 * U}, {162 * U, 16 * U}, {178 * U, 16 * U},
    {194 * U, 16 * U}, {210 * U, 16 * U}, {226 * U, 16 * U}, {242 * U, 16 * U}, {258 * U, 16 * U}};
constexpr int kRight = 274 * U;

struct Group {
    int x;
    int width;
    const char* text;
};
// These are the upper header boxes over the field boxes: Mode spans 66–114 (three boxes), Range
// 114–146 (two) and MeasureValue 146–274 (eight).
constexpr Group kGroups[] = {
    {66 * U, 48 * U, "Mode"}, {114 * U, 32 * U, "Range"}, {146 * U, 128 * U, "MeasureValue"}};
const char* const kHeadings[RecordField::Count] = {"No.",  "Time", "Pri",  "Sec",  "Other",
                                                   "Min",  "Max",  "Main", "Unit", "Aux1",
                                                   "Unit", "Aux2", "Unit", "Aux3", "Unit"};

// Only whole bands count. The title, header and footer heights come off the usable height, and the
// rest is divided by the 5 U band height, rounded down.
int rowsOnFirstPage() {
    return (RecordReport::UsableHeight - kTitleHeight - kHeaderHeight - kFooterHeight) /
           kBandHeight;
}
int rowsOnOtherPages() {
    return (RecordReport::UsableHeight - kHeaderHeight - kFooterHeight) / kBandHeight;
}

void framedText(QPainter& p, const QRect& box, int flags, const QString& text) {
    p.drawRect(box);
    p.drawText(box.adjusted(kTextInset, 0, -kTextInset, 0), flags, text);
}

} // namespace

// FRows is taken once, so the page count and paging stay fixed even if the store later grows or
// shrinks.
RecordReport::RecordReport(const RecordStore& store, const QString& title, const QDateTime& printed,
                           const QLocale& locale)
    : FStore(store), FRows(store.size()), FTitle(title), FTimeForm(locale) {
    // The print date is formatted once, in the short forms of the given locale.
    FPrinted = locale.toString(printed.date(), QLocale::ShortFormat) + u' ' +
               locale.toString(printed.time(), QLocale::ShortFormat);
    FFont = QFont(QStringLiteral("Arial"));
    FFont.setStyleHint(QFont::SansSerif);
    // 10 pt in hundredths of a millimetre.
    FFont.setPixelSize(10 * 2540 / 72);
}

QPageLayout RecordReport::PageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

int RecordReport::PageCount() const {
    const int rows = FRows;
    const int first = rowsOnFirstPage();
    if (rows <= first)
        return 1;
    const int other = rowsOnOtherPages();
    // This is a ceiling division of the rows left after page one. For example, if page one held 30
    // rows and later pages 34, then 100 rows give 1 + (70 + 33) / 34 = 4 pages, holding 30, 34, 34
    // and 2 rows.
    return 1 + (rows - first + other - 1) / other;
}

int RecordReport::FirstRow(int page) const {
    if (page <= 0)
        return 0;
    // With the same figures, page 2 starts at row 30 + 34 = 64.
    return rowsOnFirstPage() + (page - 1) * rowsOnOtherPages();
}

int RecordReport::RowsOnPage(int page) const {
    if (page < 0 || page >= PageCount())
        return 0;
    const int first = FirstRow(page);
    // The last page holds only what is left: page 3 above gets min(100 − 98, 34) = 2 rows.
    return std::min(FRows - first, page == 0 ? rowsOnFirstPage() : rowsOnOtherPages());
}

QString RecordReport::TimeText(double dateTime) const {
    return FTimeForm.Text(dateTime);
}

void RecordReport::SetUpPainter(QPainter& painter, double dotsPerInch, QPointF origin) {
    // These are dots per unit. At 600 dpi one millimetre is 600 / 25.4 ≈ 23.6 dots, spread over
    // Unit units.
    const double perUnit = dotsPerInch / 25.4 / Unit;
    painter.translate(origin);
    painter.scale(perUnit, perUnit);
}

void RecordReport::PaintPage(QPainter& p, int page) const {
    if (page < 0 || page >= PageCount())
        return;
    // The caller's painter state is saved and restored, so the font, pen and brush set here do not
    // leak out. The transform from SetUpPainter is left as it is.
    p.save();
    p.setFont(FFont);
    QPen pen(Qt::black);
    pen.setWidth(U / 5); // 0.2 mm
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // On page one, the header and bands move down by the height of the title block.
    int top = 0;
    if (page == 0) {
        // Title and date may be wider than their boxes in some fonts and
        // locales: they overflow rather than lose characters.
        p.drawText(QRect(119 * U, 0, 28 * U, 8 * U), Qt::AlignCenter | Qt::TextDontClip, FTitle);
        p.drawText(QRect(UsableWidth - 38 * U, 13 * U, 38 * U, 5 * U),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, FPrinted);
        top = kTitleHeight;
    }

    // Page header: the number and time boxes span both levels.
    const int headerTop = top + kHeaderTop;
    const int half = 6 * U;
    for (int c = 0; c < RecordField::Count; ++c) {
        const Box& b = kBoxes[c];
        const bool full = c <= RecordField::ATime;
        // The number and time boxes take both 6 U levels, and the field boxes take only the lower
        // one, below the group boxes drawn next. The header runs from 1 U to 13 U below top, where
        // the bands begin.
        const QRect box(b.x, full ? headerTop : headerTop + half, b.width, full ? 2 * half : half);
        framedText(p, box, Qt::AlignCenter, QLatin1StringView(kHeadings[c]));
    }
    for (const Group& g : kGroups)
        framedText(p, QRect(g.x, headerTop, g.width, half), Qt::AlignCenter,
                   QLatin1StringView(g.text));

    // Data bands: the frames as one set of lines, then the texts.
    const int first = FirstRow(page);
    // A table emptied while the preview is open leaves blank bands, not
    // reads past its end.
    const int count = std::max(0, std::min(RowsOnPage(page), FStore.size() - first));
    const int bandsTop = top + kHeaderHeight;
    if (count > 0) {
        // There are count + 1 horizontal lines and 16 vertical ones, so up to 47 bands fit in the
        // inline buffer without a heap allocation.
        QVarLengthArray<QLine, 64> lines;
        for (int r = 0; r <= count; ++r)
            lines.append(
                QLine(kBoxes[0].x, bandsTop + r * kBandHeight, kRight, bandsTop + r * kBandHeight));
        const int bottom = bandsTop + count * kBandHeight;
        for (const Box& b : kBoxes)
            lines.append(QLine(b.x, bandsTop, b.x, bottom));
        lines.append(QLine(kRight, bandsTop, kRight, bottom));
        p.drawLines(lines.constData(), int(lines.size()));
    }
    // Empty cells are skipped. The number is right-aligned and the other fields centred, all on
    // the band's bottom edge.
    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        const int y = bandsTop + r * kBandHeight;
        for (int c = 0; c < RecordField::Count; ++c) {
            const Box& b = kBoxes[c];
            const QString text =
                c == RecordField::ATime ? TimeText(FStore.time(row)) : FStore.text(row, c);
            if (text.isEmpty())
                continue;
            const int align =
                Qt::AlignBottom | (c == RecordField::ANo ? Qt::AlignRight : Qt::AlignHCenter);
            p.drawText(QRect(b.x + kTextInset, y, b.width - 2 * kTextInset, kBandHeight), align,
                       text);
        }
    }

    // Footer at the bottom of the usable area.
    p.drawText(QRect(UsableWidth - 25 * U, UsableHeight - kFooterHeight, 25 * U, kFooterHeight),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
               QStringLiteral("%1/%2").arg(page + 1).arg(PageCount()));
    p.restore();
}

bool RecordReport::Render(QPagedPaintDevice& device, int first, int last,
                          const std::function<bool(int)>& progress) const {
    // The range is clipped to existing pages; if first then lies after last, no page is painted
    // and only begin and end run.
    first = std::max(first, 0);
    last = std::min(last, PageCount() - 1);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A paged device paints from the top-left corner of its margins.
    SetUpPainter(painter, device.logicalDpiX());
    for (int page = first; page <= last; ++page) {
        // The callback gets the count of pages already painted, e.g. 0 before the first; false
        // stops the job before this page is painted.
        if (progress && !progress(page - first)) {
            painter.end();
            return false;
        }
        // Every page after the first needs a new sheet. The painter is ended on each early return
        // so the device is not left open.
        if (page != first && !device.newPage()) {
            painter.end();
            return false;
        }
        PaintPage(painter, page);
    }
    return painter.end();
}

RecordReport::Outcome RecordReport::WritePdf(const QString& fileName, QString& error,
                                             const std::function<bool(int)>& progress) const {
    // QSaveFile writes to a temporary file that replaces fileName only on commit, so a failed or
    // cancelled export leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return Outcome::Failed;
    }
    // stopped records the first refusal, so a false from Render can be told apart: the caller
    // cancelled, or painting failed.
    bool stopped = false;
    {
        // The writer lives in its own scope, so it is gone before the file is committed or
        // discarded.
        QPdfWriter pdf(&file);
        pdf.setPageLayout(PageLayout());
        // 600 dpi is the logical resolution that Render hands to SetUpPainter.
        pdf.setResolution(600);
        pdf.setTitle(FTitle);
        pdf.setCreator(QStringLiteral("QL7350S"));
        const bool rendered = Render(pdf, 0, PageCount() - 1, [&](int done) {
            if (progress && !progress(done))
                stopped = true;
            return !stopped;
        });
        if (!rendered && !stopped) {
            file.cancelWriting();
            error = QStringLiteral("The PDF could not be painted.");
            return Outcome::Failed;
        }
    }
    if (stopped) {
        file.cancelWriting();
        return Outcome::Cancelled;
    }
    if (!file.commit()) {
        error = file.errorString();
        return Outcome::Failed;
    }
    return Outcome::Done;
}
