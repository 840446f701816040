/*
 * Pages through the readings saved in the meter, shown in the record table's grid in save mode.
 * The total in edtTotal and the page size in edtRecords give the page count. A page change reaches
 * GetSave only once tmrPage settles, and GetSave turns the page into a run of 1-based indices and
 * asks for the first. Each reply that Receive files asks for the next index until the run ends,
 * and tmrResend repeats the last request while none comes. Every meter command goes through
 * FPacer, and FFetching decides whether a reading still belongs to the page on screen.
 */
#include "ufrmSave.h"

#include "CommandPacer.h"
#include "RecordGrid.h"
#include "ToolButtons.h"
#include "uQL200.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace {

// The validator limits typed numbers to 0..65535, the range of the 16-bit indices sent to the
// meter; it is a child of the edit and goes with it.
QLineEdit* MakeNumberEdit(QWidget* parent, const QString& name, const QString& accessible,
                          const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setValidator(new QIntValidator(0, 65535, e));
    return e;
}

} // namespace

// The optional clock is moved into the CommandPacer; this window keeps no hold of it.
TfrmSave::TfrmSave(QWidget* owner, std::unique_ptr<PacerClock> pacerClock)
    : TfrmRecord(owner), FPacer(new CommandPacer(this, std::move(pacerClock))) {
    SetCaption(QStringLiteral("View Save"));
    SetTag(4); // entry of the tool-window table
    SetIsSave(true);
    resize(772, 543);
    // Clear and Load of the base record table are hidden here but stay in its toolbar layout.
    btnClear->hide();
    btnLoad->hide();

    // Refresh, Delete, Previous, the page number and Next follow Save, Print
    // and the exports.
    QWidget* toolbar = btnPrint->parentWidget();
    // The cast relies on the toolbar's layout being a box layout, since the inserts below need
    // positions.
    auto* bar = static_cast<QBoxLayout*>(toolbar->layout());
    // New widgets go after whichever of Print and Export comes later: Print at 1 and Export at 2
    // give 3. If neither is in the layout, indexOf gives -1 and the widgets start at 0.
    int at = std::max(bar->indexOf(btnPrint), bar->indexOf(btnExport)) + 1;
    btnRefresh = MakeToolButton(toolbar, QStringLiteral("btnRefresh"), QStringLiteral("Refresh"),
                                QStringLiteral("Refresh"), QStyle::SP_BrowserReload);
    btnDelete = MakeToolButton(toolbar, QStringLiteral("btnDelete"), QStringLiteral("Delete"),
                               QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    btnPrev = MakeToolButton(toolbar, QStringLiteral("btnPrev"), QStringLiteral("Previous"),
                             QStringLiteral("Prior"), QStyle::SP_ArrowLeft);
    btnNext = MakeToolButton(toolbar, QStringLiteral("btnNext"), QStringLiteral("Next"),
                             QStringLiteral("Next"), QStyle::SP_ArrowRight);
    FedtPage = MakeNumberEdit(toolbar, QStringLiteral("edtPage"), QStringLiteral("Page"),
                              QStringLiteral("1"));
    FedtPage->setFixedWidth(50);
    FedtPage->setAlignment(Qt::AlignCenter);
    for (QWidget* w : {static_cast<QWidget*>(btnRefresh), static_cast<QWidget*>(btnDelete),
                       static_cast<QWidget*>(btnPrev)})
        bar->insertWidget(at++, w);
    bar->insertSpacing(at++, 8);
    bar->insertWidget(at++, FedtPage);
    bar->insertWidget(at++, btnNext);

    // The 41-pixel panel with the total and the page size.
    auto* panel = new QWidget(this);
    panel->setFixedHeight(41);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    FedtTotal = MakeNumberEdit(panel, QStringLiteral("edtTotal"),
                               QStringLiteral("Readings saved in the meter"), QStringLiteral("1"));
    FedtTotal->setReadOnly(true);
    FedtTotal->setFocusPolicy(Qt::NoFocus); // read-only: the focus passes it by
    FedtTotal->setAlignment(Qt::AlignRight);
    FedtTotal->setMaximumWidth(80);
    QPalette grey = FedtTotal->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    FedtTotal->setPalette(grey);
    FedtRecords = MakeNumberEdit(panel, QStringLiteral("edtRecords"),
                                 QStringLiteral("Records per page"), QStringLiteral("0"));
    FedtRecords->setAlignment(Qt::AlignRight);
    FedtRecords->setMaximumWidth(80);
    row->addWidget(new QLabel(QStringLiteral("Total"), panel));
    row->addWidget(FedtTotal);
    row->addSpacing(16);
    row->addWidget(FedtRecords);
    row->addWidget(new QLabel(QStringLiteral(" Records per page"), panel));
    row->addStretch(1);
    // Index 1 puts the panel right after the first item of the window's own layout.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, panel);

    // The saved readings' grid: its own widths where they differ from the
    // record table's, and the times in the locale's default form.
    RecordGrid::DesignWidths widths;
    // Every field first takes the record table's width, so only the seven overrides below differ.
    for (int c = 0; c < RecordField::Count; ++c)
        widths[size_t(c)] = RecordGrid::designWidth(c);
    for (const auto& [field, width] : {std::pair{RecordField::ATime, 115},
                                       {RecordField::AMode_Secondary, 46},
                                       {RecordField::AMode_Other, 45},
                                       {RecordField::ARangeMin, 44},
                                       {RecordField::AMainValue, 56},
                                       {RecordField::AAux2Value, 46},
                                       {RecordField::AAux3Value, 46}})
        widths[size_t(field)] = width;
    Grid()->setDesignWidths(widths, LocaleDateTimeForm(Locale()).Sample());
    // The model asks this window for each time cell's text; the lambda holds this, so the model's
    // use of it must end with the window.
    Model()->setTimeText([this](double dateTime) { return TimeText(dateTime); });

    // These timers repeat until stopped, so each timeout handler stops its own timer. start() on a
    // running timer restarts its interval, which is what lets typing settle.
    const auto makeTimer = [this](int ms) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        return t;
    };
    FtmrRecord = makeTimer(1000);
    FtmrPage = makeTimer(500);
    FtmrResend = makeTimer(1000);
    connect(FtmrRecord, &QTimer::timeout, this, &TfrmSave::tmrRecordSettled);
    connect(FtmrPage, &QTimer::timeout, this, &TfrmSave::tmrPageSettled);
    connect(FtmrResend, &QTimer::timeout, this, &TfrmSave::tmrResendTimer);

    connect(btnPrev, &QToolButton::clicked, this, &TfrmSave::btnPrevClick);
    connect(btnNext, &QToolButton::clicked, this, &TfrmSave::btnNextClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmSave::btnDeleteClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmSave::btnRefreshClick);
    // textChanged fires on setText as well, so Previous, Next and SetPageCount all reach
    // edtPageChange through this edit. edtRecords uses textEdited, which only user typing raises,
    // so the corrected size written back in tmrRecordSettled does not restart tmrRecord.
    connect(FedtPage, &QLineEdit::textChanged, this, &TfrmSave::edtPageChange);
    connect(FedtRecords, &QLineEdit::textEdited, this, &TfrmSave::edtRecordsChange);
    // Delete is enabled only while the page has rows, checked again after each reset or insert of
    // the model.
    connect(Model(), &QAbstractItemModel::modelReset, this, &TfrmSave::UpdateDeleteEnabled);
    connect(Model(), &QAbstractItemModel::rowsInserted, this, &TfrmSave::UpdateDeleteEnabled);
    UpdateDeleteEnabled();
}

TfrmSave::~TfrmSave() = default;

// The date-time form is built once and rebuilt only when the locale differs from the one it was
// made for; FTimeForm is mutable so this const method can keep that cache.
QString TfrmSave::TimeText(double dateTime) const {
    const QLocale locale = Locale();
    if (!FTimeForm || FTimeForm->Locale() != locale)
        FTimeForm.emplace(locale);
    return FTimeForm->Text(dateTime);
}

// Spaces around the number are ignored; empty or non-numeric text such as "x" gives the fallback.
int TfrmSave::NumberIn(const QLineEdit* edit, int fallback) {
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

void TfrmSave::SetSaveCount(int value) {
    // Only the low 16 bits are kept, so 70000 becomes 4464, and edtTotal shows the kept value.
    FSaveCount = static_cast<std::uint16_t>(value);
    FedtTotal->setText(QString::number(FSaveCount));
}

void TfrmSave::SetPageCount(int value) {
    FPageCount = value;
    // A current page past the new count goes back to 1; that setText runs edtPageChange, which
    // schedules a fetch of page 1.
    if (FPageCount < NumberIn(FedtPage, 1))
        FedtPage->setText(QStringLiteral("1"));
}

void TfrmSave::SetCurrPage(int value) {
    FCurrPage = value;
    ShowPage(value);
    // Restarting tmrPage means a run of page changes fetches once, 500 ms after the last.
    FtmrPage->start();
}

void TfrmSave::ShowPage(int page) {
    // The blocker keeps this setText from calling edtPageChange, which would lead back here.
    const QSignalBlocker quiet(FedtPage);
    FedtPage->setText(QString::number(page));
}

void TfrmSave::edtRecordsChange() {
    FtmrRecord->start(); // typing settles for a second
}

// Worked example: a total of 45 with an empty size edit gives per = min(45, 20) = 20 and (45 + 19)
// / 20 = 3 pages. A size of 0 becomes 20, and a size of 100 is cut to 45, making one page. A total
// of 0 makes per 0 and empties the page instead.
void TfrmSave::tmrRecordSettled() {
    const int total = NumberIn(FedtTotal, 0);
    int per = NumberIn(FedtRecords, -1);
    if (per < 0)
        per = std::min(total, kPagePoints);
    else if (per == 0)
        per = kPagePoints; // a page of nothing would divide by zero
    per = std::min(per, total);
    FedtRecords->setText(QString::number(per));
    FtmrRecord->stop();
    if (per <= 0) {
        // Nothing saved: nothing to fetch.
        FFetching = false;
        FtmrResend->stop();
        ClearRecords();
        SetPageCount(1);
        return;
    }
    // Ceiling division, so a partial last page still counts.
    SetPageCount((total + per - 1) / per);
    GetSave();
    // The watchdog starts with a fresh repeat count for the new page's first index.
    FResendNum = 0;
    FtmrResend->start();
}

// Worked example: page 3 of a total of 45 at 20 per page is the last page, so count = 45 - 2 * 20
// = 5, start index 41 and end index 45. With one page of 5 readings, count starts at 20 and the
// second test cuts it to 5.
void TfrmSave::GetSave() {
    const int page = std::max(NumberIn(FedtPage, 1), 1);
    int per = NumberIn(FedtRecords, kPagePoints);
    if (per <= 0)
        per = kPagePoints;
    const int total = NumberIn(FedtTotal, 0);
    int count = per;
    if (page == FPageCount)
        count = total - (page - 1) * per;
    if (count >= total)
        count = total;
    // The grid is emptied before any request, so rows of the page left never mix with the new one.
    ClearRecords();
    if (count <= 0) {
        FFetching = false;
        return;
    }
    FSaveStartIndex = static_cast<std::uint16_t>((page - 1) * per + 1);
    FSaveEndIndex = static_cast<std::uint16_t>(FSaveStartIndex + count - 1);
    FFetching = true;
    // Only the first index is asked for here; Receive asks for each next one as replies come.
    SendGetSave(FSaveStartIndex);
}

void TfrmSave::SendGetSave(std::uint16_t index) {
    // The command runs when the pacer reaches it, and the commander is looked up only then; if
    // there is none at that moment, the request is dropped.
    FPacer->Enqueue([this, index] {
        if (Commander() != nullptr)
            Commander()->Cmd_GetSave(index);
    });
}

void TfrmSave::Receive(const uint8_t* Data, uint32_t Size) {
    if (!FFetching)
        return; // a late reply to a page the user has left
    // The reply carries no index, so the row is tagged with the index asked for last before the
    // base class files it.
    SetSaveID(FSaveStartIndex);
    TfrmRecord::Receive(Data, Size);
    // Completion is judged before the increment: with start 41 and end 45, the fifth reply, at 45,
    // ends the page.
    const bool complete = FSaveStartIndex >= FSaveEndIndex;
    ++FSaveStartIndex;
    if (!complete) {
        FtmrResend->stop();
        // A hidden window asks for no further readings; the page keeps the rows it has.
        if (!isVisible()) {
            FFetching = false; // browsing has ended
            return;
        }
        // Each answered reading asks for the next and gives the watchdog a new second with no
        // repeats counted.
        SendGetSave(FSaveStartIndex);
        FResendNum = 0;
        FtmrResend->start();
        return;
    }
    FResendNum = 0;
    FtmrResend->stop();
    FFetching = false;
}

// Each tick without a reading resends the current index, and FResendNum goes 1, 2, 3; the fourth
// tick stops the timer. FFetching stays set, so a reading that still arrives is filed and resumes
// the chain.
void TfrmSave::tmrResendTimer() {
    if (FResendNum >= kMaxResends) {
        // The page stays as far as it came.
        FtmrResend->stop();
        FResendNum = 0;
        return;
    }
    SendGetSave(FSaveStartIndex);
    ++FResendNum;
}

void TfrmSave::tmrPageSettled() {
    FtmrPage->stop();
    GetSave();
}

void TfrmSave::edtPageChange() {
    // The page is kept in 1..FPageCount, so typing 9 with 3 pages shows 3 once SetCurrPage
    // rewrites the box. With no page count yet, only the lower bound holds.
    int page = std::max(NumberIn(FedtPage, 1), 1);
    if (FPageCount > 0)
        page = std::min(page, FPageCount);
    // The page shown so far is left: its outstanding replies no longer count.
    FFetching = false;
    FtmrResend->stop();
    SetCurrPage(page);
}

void TfrmSave::btnPrevClick() {
    // Going back from page 1 wraps to the last page; the setText then runs edtPageChange.
    int page = NumberIn(FedtPage, 1) - 1;
    if (page <= 0)
        page = FPageCount;
    FedtPage->setText(QString::number(page));
}

void TfrmSave::btnNextClick() {
    // Going past the last page wraps to 1.
    int page = NumberIn(FedtPage, 1) + 1;
    if (page > FPageCount)
        page = 1;
    FedtPage->setText(QString::number(page));
}

void TfrmSave::UpdateDeleteEnabled() {
    btnDelete->setEnabled(RecordCount() > 0);
}

void TfrmSave::btnDeleteClick() {
    if (RecordCount() == 0)
        return;
    if (!Boxes().Question(this, QStringLiteral("Are you sure delete this record?")))
        return;
    // With no current row, row() is -1 and the clamp picks the first row.
    const int current = std::clamp(Grid()->currentIndex().row(), 0, RecordCount() - 1);
    // The row's no is sent as the meter's number for the reading, cut to 16 bits.
    const auto no = static_cast<std::uint16_t>(Row(current).no);
    // The delete and then the count query each wait kDeleteWait after being sent, in queue order.
    FPacer->Enqueue(
        [this, no] {
            if (Commander() != nullptr)
                Commander()->Cmd_DeleteSave(no);
        },
        kDeleteWait);
    // The row leaves the grid at once, without waiting for the meter to answer.
    RemoveRow(current);
    FPacer->Enqueue(
        [this] {
            if (Commander() != nullptr)
                Commander()->Cmd_GetSaveCount();
        },
        kDeleteWait);
}

// An index outside the rows removes nothing, yet the model is still rebuilt and published.
void TfrmSave::RemoveRow(int index) {
    // The page holds a handful of rows: building it again is simplest.
    std::vector<RecordRow> rows;
    for (int i = 0; i < RecordCount(); ++i) {
        if (i != index)
            rows.push_back(Row(i));
    }
    Model()->clear();
    for (const RecordRow& r : rows)
        Model()->append(r);
    Model()->publish();
}

void TfrmSave::btnRefreshClick() {
    FPacer->Enqueue([this] {
        if (Commander() != nullptr)
            Commander()->Cmd_GetSaveCount();
    });
}

void TfrmSave::closeEvent(QCloseEvent* event) {
    TfrmRecord::closeEvent(event);
    // The timers stop first so none fires after closing and starts a fetch or a resend.
    FtmrRecord->stop();
    FtmrPage->stop();
    FtmrResend->stop();
    FFetching = false;
    ClearRecords();
    // The close wait is given to the pacer ahead of the live-data command.
    FPacer->Pause(kCloseWait);
    FPacer->Enqueue([this] {
        if (Commander() != nullptr)
            Commander()->CMD_GetData(false); // the meter streams live readings again
    });
}
