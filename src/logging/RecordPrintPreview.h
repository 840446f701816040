// Print preview of a record report. Only the page on screen is painted, when
// it is shown: a report of tens of thousands of pages opens at once and costs
// no memory per page. Printing goes from here through the print dialog.
#pragma once

#include "RecordReport.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

// The page on screen, painted by the report itself.
class RecordPageView : public QWidget {
    Q_OBJECT
public:
    RecordPageView(const RecordReport& report, QWidget* parent = nullptr);

    int Page() const { return FPage; }
    void SetPage(int page);
    // Screen pixels per millimetre of paper.
    double Scale() const { return FScale; }
    void SetScale(double pixelsPerMm);
    // Pages painted so far (each paint of a page counts).
    int PaintedPages() const { return FPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const RecordReport& FReport;
    int FPage = 0;
    double FScale = 2.0;
    int FPainted = 0;
};

class RecordPrintPreview : public QDialog {
    Q_OBJECT
public:
    // `runDialog` runs the print dialog modally (a seam for tests); null
    // uses QDialog::exec.
    RecordPrintPreview(const RecordReport& report, QWidget* parent = nullptr,
                       std::function<int(QDialog&)> runDialog = {});

    RecordPageView* View() const { return FView; }
    int Page() const;
    void ShowPage(int page);
    // Fits the whole page into the window.
    void FitPage();

    // Asks for a printer and prints the chosen pages.
    void Print();
    // Prints pages first..last (0-based) to `printer`, with a progress dialog
    // for long jobs. False when stopped or refused.
    bool PrintTo(QPrinter& printer, int first, int last);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateControls();

    const RecordReport& FReport;
    std::function<int(QDialog&)> FRunDialog;
    RecordPageView* FView = nullptr;
    QScrollArea* FScroll = nullptr;
    QSpinBox* edtPage = nullptr;
    QLabel* lblPages = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrior = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;
    bool FFitted = true;
};
