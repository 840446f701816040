// The record table's files and report from its window: Save, Clear, Load
// giving the same rows and chart; failed and stopped loads; the printed
// report read back from PDF with pdftotext; the lazy print preview of a
// million rows; the exports.

#include "RecordReport.h"

#include "RecordLoader.h"
#include "RecordPrintPreview.h"
#include "ScriptedBoxes.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmRecord.h"
#include "ufrmSave.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

// Stands in for the window's file dialogs. Both file dialogs return Name, so an empty Name acts as
// Cancel. Every filter offered is logged in Filters, and every dialog the window would run is
// logged by title in Shown.
class ScriptedFiles : public RecordFileDialogs {
public:
    // The filter string is kept so tests can check which suffixes Save offers, which differ from
    // Load's.
    QString SaveFileName(QWidget*, const QString& filter, const QString&) override {
        Filters << filter;
        return Name;
    }
    QString OpenFileName(QWidget*, const QString& filter) override {
        Filters << filter;
        return Name;
    }
    // The dialog is never run. Its title is logged and Rejected is returned at once, so a test
    // reaches the preview without a modal loop and nothing is printed. For a print preview, the
    // text of its page-count label is logged too, for example "/ 1" for a one-row table.
    int Exec(QDialog& dialog) override {
        Shown << dialog.windowTitle();
        if (auto* preview = qobject_cast<RecordPrintPreview*>(&dialog))
            PreviewPages << preview->findChild<QLabel*>(QStringLiteral("lblPages"))->text();
        return QDialog::Rejected;
    }
    // Returned by both file dialogs. A test sets it before clicking Save, Load or an export, and
    // clears it to act as Cancel.
    QString Name;
    QStringList Filters;
    QStringList Shown;
    QStringList PreviewPages;
};

constexpr double kStart = 43597.5; // 2019-05-12 12:00:00

RecordRow reading(int no, const QString& main, const QString& other = {}) {
    RecordRow r;
    r.no = no;
    // Days since the base, so 86400 is seconds per day. Row 1 lands 1.125 s after kStart and row 2
    // lands 2.125 s after it, so each time sits an eighth of a second past a whole second.
    r.time = kStart + no / 86400.0 + 0.125 / 86400.0;
    r.modePrimary = QStringLiteral("VDC");
    r.modeSecondary = QStringLiteral("VDC");
    r.modeOther = other;
    r.rangeMin = -60;
    r.rangeMax = 60;
    r.mainValue = main;
    r.mainUnit = QStringLiteral("V");
    return r;
}

// The record window wired to a chart, a US English commander, scripted message boxes and scripted
// file dialogs, with the chart and the record window pointing at each other.
struct Windows {
    Windows() : commander(nullptr, QLocale(QLocale::English, QLocale::UnitedStates)) {
        record.SetCommander(&commander);
        record.SetChartWindow(&chart);
        chart.SetRecordWindow(&record);
        record.SetMessageBoxes(&boxes);
        record.SetFileDialogs(&files);
    }
    QToolButton* button(const char* name) {
        return record.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Clicks Load and waits until the rows are in.
    void load(const QString& path) {
        files.Name = path;
        button("btnLoad")->click();
        // Loading runs in slices through the event loop, and Loader() returns null once it ends,
        // whether it finished, failed or was cancelled. The 60-second limit covers large files on
        // slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(record.Loader() == nullptr, 60000);
    }
    std::vector<double> chartY() const { return chart.wfTrend0->MainSeries()->BackYValues(); }
    std::vector<double> chartX() const { return chart.wfTrend0->MainSeries()->BackXValues(); }

    // Members are destroyed in reverse order, so record goes first while the commander, chart and
    // dialogs it points at are still alive.
    TCommander commander;
    ScriptedBoxes boxes;
    ScriptedFiles files;
    TfrmChart chart;
    TfrmRecord record;
};

// Returns the report's text as pdftotext lays it out, with columns kept by -layout. With a page
// number, only that page (1-based) is read. If the tool fails, a marker text is returned, so any
// contains() check on it fails instead of crashing.
QString pdfText(const QString& pdf, int page = 0) {
    QProcess p;
    QStringList args{QStringLiteral("-layout")};
    // -f and -l set the first and last page to the same number, so exactly one page is printed.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(p.errorString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages:" line printed by pdfinfo. Returns -1 if the tool does not finish or the line
// is missing, which no expected count matches.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000))
        return -1;
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class RecordReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void saveClearLoadGivesTheSameRowsAndChart();
    void loadAppendsAndTheChartShowsOnlyTheLoadedRows();
    void loadedRowsChartWithTheLocalesSeparator();
    void failedLoadKeepsEarlierRowsAndSaysWhere();
    void cancelledLoadKeepsTheRowsReadSoFar();
    void saveNameRuleAndFailures();
    void pagesFollowTheBandLayout_data();
    void pagesFollowTheBandLayout();
    void pdfExportReadsBackWithPdftotext();
    void previewOfAMillionRowsPaintsOnlyWhatIsShown();
    void printOpensThePreviewWithTheWindowsTitle();
    void csvExportAddsItsSuffix();
};

// The default locale fixes the number and date formats the report writes, such as the short US
// date/time checked in the PDF text.
void RecordReportTest::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void RecordReportTest::saveClearLoadGivesTheSameRowsAndChart() {
    QTemporaryDir dir;
    Windows w;
    const QList<RecordRow> rows{reading(1, QStringLiteral("1.250")),
                                reading(2, QStringLiteral("OL")), reading(3, QStringLiteral("-OL")),
                                reading(4, QStringLiteral("-----")),
                                reading(5, QStringLiteral("2.500"), QStringLiteral("Comp Pass"))};
    // Rows enter as if loaded, so they reach the chart too. The chart is captured now to compare
    // after the round trip.
    w.record.AppendLoadedRows(rows);
    const std::vector<double> chartBefore = w.chartY();

    // The name has no suffix, so Save adds the first filter's ".xls".
    w.files.Name = dir.filePath(QStringLiteral("log"));
    w.button("btnSave")->click();
    QCOMPARE(w.boxes.Asked, QStringList{"Succeed to save file."});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("log.xls"))));
    QCOMPARE(w.files.Filters.last(), QStringLiteral("Excel File(*.xls);;Txt File(*.txt)"));

    // Clear asks first, and this scripted answer confirms it.
    w.boxes.Answers = {true};
    w.button("btnClear")->click();
    QCOMPARE(w.record.RecordCount(), 0);

    w.load(dir.filePath(QStringLiteral("log.xls")));
    QCOMPARE(w.files.Filters.last(),
             QStringLiteral("Excel data files (*.xls);;notepad data files (*.txt)"));
    QCOMPARE(w.record.RecordCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        RecordRow got = w.record.Row(i);
        // Time survives the file only to within 1e-9 days, about 86 microseconds. It is checked
        // with that tolerance, then copied over so the rest of the row can be compared exactly.
        QVERIFY(std::fabs(got.time - rows[i].time) < 1e-9);
        got.time = rows[i].time;
        QCOMPARE(got, rows[i]);
    }
    // "OL" at the range's maximum, "-OL" at its minimum, "-----" at 0.
    QCOMPARE(w.chartY(), (std::vector<double>{1.25, 60, -60, 0, 2.5}));
    QCOMPARE(w.chartY(), chartBefore);
    // Load added no message of its own.
    QCOMPARE(w.boxes.Asked.size(), 2); // the save message and the Clear question
    QVERIFY(w.button("btnLoad")->isEnabled());
}

void RecordReportTest::loadAppendsAndTheChartShowsOnlyTheLoadedRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.txt"));
    {
        Windows w;
        w.record.AppendLoadedRows(
            {reading(1, QStringLiteral("7.000")), reading(2, QStringLiteral("8.000"))});
        w.files.Name = path;
        w.button("btnSave")->click();
    }
    // A fresh window with one row of its own before the load. The file from the scope above holds
    // two rows, 7.000 and 8.000.
    Windows w;
    w.record.AppendLoadedRows({reading(1, QStringLiteral("1.000"))});
    w.load(path);
    QCOMPARE(w.record.RecordCount(), 3);
    QCOMPARE(w.record.Row(1).mainValue, QStringLiteral("7.000"));
    // The chart is rebuilt from the loaded rows alone. ChartRowOffset 1 is the table index of the
    // first charted row: the one earlier row sits at index 0, the loaded rows at 1 and 2.
    QCOMPARE(w.chartY(), (std::vector<double>{7, 8}));
    QCOMPARE(w.record.ChartRowOffset(), 1);
}

void RecordReportTest::loadedRowsChartWithTheLocalesSeparator() {
    const struct {
        QLocale locale;
        QStringList mains;
        std::vector<double> charted;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"1.250", "-0.5", "+2.0", "1,000", "Lead Error"},
         {1.25, -0.5, 2.0, 1000, 0}},
        {QLocale(QLocale::German, QLocale::Germany),
         {"1,250", "-0,5", "+2,0", "1.000", "-----"},
         {1.25, -0.5, 2.0, 1000, 0}},
    };
    // The commander set here replaces the US one from Windows, so its locale decides how each main
    // text is read for the chart. Grouping separators are honoured ("1,000" in US English and
    // "1.000" in German both give 1000), and a text that is no number charts as 0.
    for (const auto& c : cases) {
        Windows w;
        TCommander commander(nullptr, c.locale);
        w.record.SetCommander(&commander);
        QList<RecordRow> rows;
        for (const QString& main : c.mains)
            rows << reading(int(rows.size()) + 1, main);
        w.record.AppendLoadedRows(rows);
        QCOMPARE(w.chartY(), c.charted);
    }
}

void RecordReportTest::failedLoadKeepsEarlierRowsAndSaysWhere() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "header\r\n"
        "1\tx\tVDC\tVDC\tNULL\t-60\t60\t1.000\tV\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\t43597.5\r\n"
        "2\tx\tVDC\tVDC\tNULL\t-60\t60\t2.000\tV\tNULL\tNULL\tNULL\tNULL\tNULL\t43597.6\r\n");
    f.close();

    Windows w;
    w.load(path);
    // The good row before the bad line is kept and charted, and loading stops there.
    QCOMPARE(w.record.RecordCount(), 1);
    QCOMPARE(w.chartY(), std::vector<double>{1});
    QCOMPARE(w.boxes.Asked, QStringList{"Failed to Load File!\nLine 3: 15 fields instead of 16."});

    // A file that cannot be read changes nothing, the chart included.
    w.boxes.Asked.clear();
    w.files.Name = dir.filePath(QStringLiteral("missing.xls"));
    // A missing file fails before any loader exists. Loader() is already null, so there is nothing
    // to wait for, and the rows and chart are left as they were.
    w.button("btnLoad")->click();
    QVERIFY(w.record.Loader() == nullptr);
    QCOMPARE(w.record.RecordCount(), 1);
    QCOMPARE(w.chartY().size(), size_t(1));
    QCOMPARE(w.boxes.Asked.size(), 1);
    QVERIFY(w.boxes.Asked[0].startsWith(QStringLiteral("Failed to Load File!\n")));
}

void RecordReportTest::cancelledLoadKeepsTheRowsReadSoFar() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    {
        RecordStore store;
        for (int i = 1; i <= 5000; ++i)
            store.append(reading(i, QString::number(i)));
        // Write returns an empty string on success, and an error text otherwise.
        QCOMPARE(RecordFile::Write(path, store, {}), QString());
    }
    Windows w;
    w.files.Name = path;
    w.button("btnLoad")->click();
    RecordLoader* loader = w.record.Loader();
    QVERIFY(loader);
    // Set straight after the click, while the loader exists but before control returns to the
    // event loop. This gives 100-row slices and a progress dialog with no delay.
    loader->SetRowsPerSlice(100);
    loader->SetProgressDelay(0);
    // The toolbar waits while rows come in.
    QVERIFY(!w.button("btnClear")->isEnabled());
    // Cancel on the progress dialog as soon as it shows, after the first slice.
    bool shown = false;
    // Runs after each slice. The shown flag makes it press the progress dialog's only push button,
    // its Cancel, just once, at the first slice where the dialog is visible.
    connect(loader, &RecordLoader::progressed, this, [&] {
        QProgressDialog* progress = loader->ProgressDialog();
        if (shown || !progress)
            return;
        shown = progress->isVisible();
        progress->findChild<QPushButton*>()->click();
    });
    QTRY_VERIFY(w.record.Loader() == nullptr);
    QVERIFY(shown);

    const int rows = w.record.RecordCount();
    // Cancel takes effect between slices, so exactly the first slice of 100 rows remains, ending
    // at row 100 with main text "100".
    QCOMPARE(rows, 100); // the first slice, no half-read row
    QCOMPARE(w.record.Row(rows - 1).mainValue, QString::number(rows));
    QCOMPARE(w.chartY().size(), size_t(rows));
    QVERIFY(w.boxes.Asked.isEmpty());
    QVERIFY(w.button("btnClear")->isEnabled());
}

void RecordReportTest::saveNameRuleAndFailures() {
    QTemporaryDir dir;
    Windows w;
    w.record.AppendLoadedRows({reading(1, QStringLiteral("1.000"))});

    // "data.csv" is saved as "data.csv.xls"; that file exists and the dialog
    // did not ask about it, so the window does.
    const QString target = dir.filePath(QStringLiteral("data.csv.xls"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The name ends in neither .xls nor .txt, so ".xls" is appended and the save targets
    // data.csv.xls. Declining the overwrite question must leave the old file's content as it was
    // and create nothing under the typed name.
    w.files.Name = dir.filePath(QStringLiteral("data.csv"));
    w.boxes.Answers = {false};
    w.button("btnSave")->click();
    QCOMPARE(w.boxes.Asked.size(), 1);
    QVERIFY(w.boxes.Asked[0].contains(QStringLiteral("already exists")));
    QFile check(target);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));
    QVERIFY(!QFile::exists(w.files.Name));

    // A folder in the file's place: the save fails and says so.
    w.boxes.Asked.clear();
    // A directory named like the target makes the file impossible to open for writing.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.txt")));
    w.files.Name = dir.filePath(QStringLiteral("taken.txt"));
    w.button("btnSave")->click();
    QCOMPARE(w.boxes.Asked.size(), 1);
    QVERIFY(w.boxes.Asked[0].startsWith(QStringLiteral("Failed to save file.")));

    // Cancel in the dialog does nothing.
    w.boxes.Asked.clear();
    // An empty name from the dialog means Cancel: no file and no message.
    w.files.Name.clear();
    w.button("btnSave")->click();
    QVERIFY(w.boxes.Asked.isEmpty());
}

void RecordReportTest::pagesFollowTheBandLayout_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageRows");
    // 30 bands fit under the title, 34 on every later page.
    QTest::newRow("empty") << 0 << 1 << 0;
    QTest::newRow("first page full") << 30 << 1 << 30;
    QTest::newRow("one more") << 31 << 2 << 1;
    QTest::newRow("second page full") << 64 << 2 << 34;
    // After the first page's 30 rows, 999970 remain. 29410 full pages of 34 take 999940, which
    // leaves 30 for one more page: 1 + 29410 + 1 = 29412 pages.
    QTest::newRow("million") << 1000000 << 29412 << 30;
}

void RecordReportTest::pagesFollowTheBandLayout() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, lastPageRows);
    RecordStore store;
    const RecordRow r = reading(1, QStringLiteral("1.000"));
    for (int i = 0; i < rows; ++i)
        store.append(r);
    const RecordReport report(store, QStringLiteral("Test Data"), QDateTime::currentDateTime());
    QCOMPARE(report.PageCount(), pages);
    QCOMPARE(report.RowsOnPage(pages - 1), lastPageRows);
    // FirstRow is the index of a page's first row, so the last page's first row plus its row count
    // must equal the total. For 31 rows that is 30 + 1.
    QCOMPARE(report.FirstRow(pages - 1) + lastPageRows, rows);
}

void RecordReportTest::pdfExportReadsBackWithPdftotext() {
    QTemporaryDir dir;
    Windows w;
    QList<RecordRow> rows;
    for (int i = 1; i <= 65; ++i)
        rows << reading(i, QStringLiteral("%1.500").arg(i));
    w.record.AppendLoadedRows(rows);
    w.files.Name = dir.filePath(QStringLiteral("report"));
    w.record.findChild<QAction*>(QStringLiteral("actExportPdf"))->trigger();
    QCOMPARE(w.boxes.Asked, QStringList{"Succeed to save file."});
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    // 65 rows fill pages as 30, 34 and 1, so the report has three pages.
    QCOMPARE(pdfPages(pdf), 3);

    const QString first = pdfText(pdf, 1);
    for (const char* text :
         {"Test Data", "No.", "Time", "Mode", "Pri", "Sec", "Other", "Range", "Min", "Max",
          "MeasureValue", "Main", "Unit", "Aux1", "Aux2", "Aux3", "1/3", "30.500", "VDC"})
        QVERIFY2(first.contains(QLatin1StringView(text)), text);
    QVERIFY(!first.contains(QStringLiteral("31.500")));
    // Row 1's time, 1.125 s after the start, is printed to the whole second in the default US
    // format.
    QVERIFY(first.contains(QStringLiteral("5/12/19 12:00:01 PM")));

    const QString second = pdfText(pdf, 2);
    QVERIFY(!second.contains(QStringLiteral("Test Data")));
    QVERIFY(second.contains(QStringLiteral("MeasureValue")));
    QVERIFY(second.contains(QStringLiteral("31.500")));
    QVERIFY(second.contains(QStringLiteral("64.500")));
    QVERIFY(second.contains(QStringLiteral("2/3")));
    const QString third = pdfText(pdf, 3);
    QVERIFY(third.contains(QStringLiteral("65.500")));
    QVERIFY(third.contains(QStringLiteral("3/3")));

    // Printing a page range from the preview prints those pages only.
    const RecordReport report(w.record.Store(), QStringLiteral("Test Data"),
                              QDateTime::currentDateTime());
    RecordPrintPreview preview(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    printer.setPageLayout(RecordReport::PageLayout());
    // Page numbers here count from zero, so 1 to 2 prints the second and third pages, which carry
    // the footers 2/3 and 3/3.
    QVERIFY(preview.PrintTo(printer, 1, 2));
    QCOMPARE(pdfPages(printed), 2);
    QVERIFY(pdfText(printed, 1).contains(QStringLiteral("2/3")));
    QVERIFY(pdfText(printed, 2).contains(QStringLiteral("3/3")));
}

void RecordReportTest::previewOfAMillionRowsPaintsOnlyWhatIsShown() {
    RecordStore store;
    const RecordRow r = reading(1, QStringLiteral("1.000"));
    for (int i = 0; i < 1000000; ++i)
        store.append(r);
    const RecordReport report(store, QStringLiteral("Test Data"), QDateTime::currentDateTime());
    RecordPrintPreview preview(report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    RecordPageView* view = preview.View();
    // PaintedPages counts pages actually drawn. Staying under 10 for 29412 pages shows that only
    // the pages in view were built.
    QTRY_VERIFY(view->PaintedPages() > 0);
    QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lblPages"))->text(),
             QStringLiteral("/ 29412"));
    const int painted = view->PaintedPages();
    QVERIFY2(painted < 10, qPrintable(QString::number(painted)));

    preview.findChild<QToolButton*>(QStringLiteral("btnLast"))->click();
    // Pages count from zero, so the last of 29412 is 29411. Next is disabled there, and the newly
    // shown pages get painted.
    QCOMPARE(preview.Page(), 29411);
    QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
    QTRY_VERIFY(view->PaintedPages() > painted);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.Page(), 29410);
    QTest::keyClick(&preview, Qt::Key_Home);
    QCOMPARE(preview.Page(), 0);
}

void RecordReportTest::printOpensThePreviewWithTheWindowsTitle() {
    Windows w;
    w.record.AppendLoadedRows({reading(1, QStringLiteral("1.000"))});
    w.button("btnPrint")->click();
    // The preview's title joins "Print Preview - " and the report title. One row fits on a single
    // page.
    QCOMPARE(w.files.Shown, QStringList{"Print Preview - Test Data"});
    QCOMPARE(w.files.PreviewPages, QStringList{"/ 1"});

    // The save window has its own file dialogs and prints with its own title.
    TfrmSave save;
    ScriptedFiles files;
    save.SetFileDialogs(&files);
    save.findChild<QToolButton*>(QStringLiteral("btnPrint"))->click();
    QCOMPARE(files.Shown, QStringList{"Print Preview - Save Data"});
}

void RecordReportTest::csvExportAddsItsSuffix() {
    QTemporaryDir dir;
    Windows w;
    w.record.AppendLoadedRows({reading(1, QStringLiteral("1.000"))});
    // An export name without a suffix gets ".csv" added, and the file starts with the column
    // names.
    w.files.Name = dir.filePath(QStringLiteral("table"));
    w.record.findChild<QAction*>(QStringLiteral("actExportCsv"))->trigger();
    QCOMPARE(w.boxes.Asked, QStringList{"Succeed to save file."});
    QFile csv(dir.filePath(QStringLiteral("table.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().startsWith("No,Time,"));
}

QTEST_MAIN(RecordReportTest)
#include "RecordReportTest.moc"
