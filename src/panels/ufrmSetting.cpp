/*
 * Builds the setting window and turns the user's choices into paced meter commands. The
 * constructor fills the tab widget from a table of function pages plus a final "Max Min" page, and
 * FPages is kept index for index with the tabs. The LCD panel calls ChangeMeasureCode and
 * ChangeRange to show the meter's state; these store the reported values in the FOri* fields, and
 * the handlers compare against them so that only a real change is sent. Every command goes through
 * Send into FPacer, and nothing is queued without a commander. The enabling rules are rerun every
 * 200 ms, and again when either menu is about to open.
 */
#include "ufrmSetting.h"

#include "CommandPacer.h"
#include "DockingUtils.h"
#include "Measurement.h"
#include "uQL200.h"
#include "ufrmLCD.h"
#include "ufrmRecordSet.h"
#include "ufrmRelSet.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

namespace {

// Passed to setCurrentIndex, it leaves a range box with no item selected: the start state of the
// Cap and mAAC boxes, and what ChangeRange shows for a range beyond the box's items.
constexpr int kNoSelection = -1;
// Item 0 of every range box is "Auto", added before the range labels, so index 0 means automatic
// ranging.
constexpr int kAutoItem = 0;
// Horizontal step between sub-mode buttons in pixels; each button is 4 px narrower than the step,
// which leaves a gap.
constexpr int kModeSpacing = 90;

} // namespace

// One function page: its caption, tag (function code), sub-mode buttons and
// range box. Pages whose function has no selectable range keep a hidden range
// box listing the ranges of a related function.
struct TfrmSetting::PageDef {
    const char* caption;
    std::uint16_t tag;
    // Captions in sub-mode order; the nth caption becomes the button whose tag is sub-mode n,
    // counting from 1.
    std::initializer_list<const char*> modes;
    bool rangeShown;
    // Function code whose range labels fill the range box; on pages with a hidden box it names
    // another function's ranges.
    std::uint16_t rangeSource;
    // Range box index before the meter reports anything: kAutoItem or kNoSelection.
    int initialRange;
    // Whether the page gets the hidden "Rel" group box; only the Celsius entry sets it.
    bool relBox;
};

TfrmSetting::TfrmSetting(QWidget* owner) : TDockableForm(owner) {
    setObjectName(QStringLiteral("frmSetting"));
    SetCaption(QStringLiteral("Setting"));
    resize(566, 199);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Every command leaves through this pacer; it is a child of the window, so Qt deletes it with
    // the window.
    FPacer = new CommandPacer(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must run before addWidget, because ToolBar1 only exists once CreateToolBar has run.
    CreateToolBar();
    layout->addWidget(ToolBar1);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("Measuring function"));
    layout->addWidget(PageControl1);

    // Page order and tags as the meter's function codes run through them.
    static const PageDef defs[] = {
        {"   VAC    ",
         0x1100,
         {"VAC", "VAC,HZ", "Peak", "LowPass", "dBV", "dBm"},
         true,
         0x1100,
         kAutoItem,
         false},
        {"   mVAC   ",
         0x2100,
         {"mVAC", "mVAC,HZ", "Peak", "AC+DC"},
         true,
         0x2100,
         kAutoItem,
         false},
        {"    VDC   ", 0x3100, {"VDC", "Peak", "AC+DC"}, true, 0x3100, kAutoItem, false},
        {"   mVDC   ", 0x4100, {"mVDC", "Peak"}, true, 0x4100, kAutoItem, false},
        {"  Celsius ",
         0x8100,
         {"T1,T2", "T2,T1", "T1-T2", "T2-T1"},
         false,
         0x1100,
         kAutoItem,
         true},
        {"Fahrenheit",
         0x8200,
         {"T1,T2", "T2,T1", "T1-T2", "T2-T1"},
         false,
         0x1100,
         kAutoItem,
         false},
        {"    Ohm   ", 0x5100, {"OHM"}, true, 0x5100, kAutoItem, false},
        {"  Beeper  ", 0x5200, {"Beeper"}, false, 0x5100, kAutoItem, false},
        {"    ns    ", 0x5300, {"ns"}, false, 0x5100, kAutoItem, false},
        {"   Diode  ", 0x6100, {"Diode"}, false, 0x5100, kAutoItem, false},
        {"    Cap   ", 0x6200, {"Cap"}, true, 0x6200, kNoSelection, false},
        {"    Hz    ", 0x7100, {"Hz"}, true, 0x7100, kAutoItem, false},
        {"   Duty   ", 0x7200, {"%"}, true, 0x7200, kAutoItem, false},
        {" mS-Pulse ", 0x7300, {"ms-Pulse"}, true, 0x7300, kAutoItem, false},
        {"   uADC   ", 0x9100, {"uADC", "Peak", "AC+DC"}, true, 0x9100, kAutoItem, false},
        {"   uAAC   ", 0x9200, {"uAAC", "uAAC,Hz", "Peak"}, true, 0x9200, kAutoItem, false},
        {"   mADC   ", 0xA100, {"mADC", "Peak", "AC+DC"}, true, 0xA100, kAutoItem, false},
        {"   mAAC   ", 0xA200, {"mAAC", "mAAC,Hz", "Peak"}, true, 0xA200, kNoSelection, false},
        {"    ADC   ", 0xB100, {"ADC", "Peak", "AC+DC"}, true, 0xB100, kAutoItem, false},
        {"    AAC   ", 0xB200, {"AAC", "AAC,Hz", "Peak"}, true, 0xB200, kAutoItem, false},
    };
    // Pages are added in table order, so tab i and FPages[i] are the same page, which ActivePage,
    // ChangeMeasureCode and VisiblePageTags rely on.
    for (const PageDef& def : defs)
        AddFunctionPage(def);
    // Added after the 20 function pages, so the "Max Min" page is tab 20.
    CreateMaxMinPage();

    // Only the first page shows before the meter reports its function.
    for (int i = 1; i < static_cast<int>(FPages.size()); ++i)
        PageControl1->setTabVisible(i, false);
    SetActivePage(0);

    // The enabling rules follow the meter's flags while the program is idle.
    FIdleTimer = new QTimer(this);
    FIdleTimer->setInterval(200);
    connect(FIdleTimer, &QTimer::timeout, this, &TfrmSetting::actMaxMinUpdate);
    FIdleTimer->start();
    // A first run gives the actions their enabled state now instead of after the first 200 ms
    // tick.
    actMaxMinUpdate();
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setWindowTitle(QStringLiteral("Setting toolbar"));
    ToolBar1->setFixedHeight(36);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    // The tooltip takes the accessible text, so hovering shows the same words that screen readers
    // read.
    const auto action = [this](const QString& text, const QIcon& icon, const QString& accessible) {
        auto* a = new QAction(icon, text, this);
        a->setToolTip(accessible);
        return a;
    };
    // addWidget appends a widget action to ToolBar1, so right after this call actions().back() is
    // the new button's action; hiding that action hides the button.
    const auto button = [this](QAction* a, const QString& accessible) {
        auto* b = new QToolButton(ToolBar1);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumSize(67, 34);
        b->setAccessibleName(accessible);
        ToolBar1->addWidget(b);
        return b;
    };

    pmSave = new QMenu(this);
    pmSave->setAccessibleName(QStringLiteral("Saved readings menu"));
    miSave = pmSave->addAction(QStringLiteral("Save"));
    miSaveView = pmSave->addAction(QStringLiteral("View"));
    miSaveDeleteAll = pmSave->addAction(QStringLiteral("Delete All"));
    pmRecord = new QMenu(this);
    pmRecord->setAccessibleName(QStringLiteral("Trend recordings menu"));
    miRecordStart = pmRecord->addAction(QStringLiteral("Start"));
    miRecordStop = pmRecord->addAction(QStringLiteral("Stop"));
    miRecordView = pmRecord->addAction(QStringLiteral("View"));
    miRecordDeleteAll = pmRecord->addAction(QStringLiteral("Delete All"));

    // Save has no action of its own; with InstantPopup any click opens pmSave.
    btnSave = new QToolButton(ToolBar1);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(QStringLiteral("      Save      "));
    btnSave->setIcon(icon(QStyle::SP_DialogSaveButton));
    btnSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnSave->setAccessibleName(QStringLiteral("Saved readings"));
    btnSave->setMenu(pmSave);
    btnSave->setPopupMode(QToolButton::InstantPopup);
    btnSave->setMinimumSize(67, 34);
    ToolBar1->addWidget(btnSave);

    // The Record button only opens its menu.
    actTrend = action(QStringLiteral("Record"), icon(QStyle::SP_MediaPlay),
                      QStringLiteral("Trend recordings"));
    ToolButton3 = button(actTrend, QStringLiteral("Trend recordings"));
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton3->setMenu(pmRecord);
    ToolButton3->setPopupMode(QToolButton::InstantPopup);

    actComp = action(QStringLiteral("Comp"), icon(QStyle::SP_FileDialogDetailedView),
                     QStringLiteral("Compare"));
    ToolButton1 = button(actComp, QStringLiteral("Compare"));
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    // The compare key stays on the meter: its button exists but is not shown.
    ToolBar1->actions().back()->setVisible(false);

    actMaxMin = action(QStringLiteral("MaxMin"), icon(QStyle::SP_ArrowUp),
                       QStringLiteral("Max/min recording"));
    ToolButton2 = button(actMaxMin, QStringLiteral("Max/min recording"));
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    actHold = action(QStringLiteral("Hold"), icon(QStyle::SP_MediaPause),
                     QStringLiteral("Hold the reading"));
    ToolButton4 = button(actHold, QStringLiteral("Hold the reading"));
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    actRel = action(QStringLiteral("Rel"), icon(QStyle::SP_BrowserReload),
                    QStringLiteral("Relative mode"));
    btnRel = button(actRel, QStringLiteral("Relative mode"));
    btnRel->setObjectName(QStringLiteral("btnRel"));

    // actComp and actTrend get no handler; the Record button works only through its menu.
    connect(actMaxMin, &QAction::triggered, this, &TfrmSetting::actMaxMinExecute);
    connect(actHold, &QAction::triggered, this, &TfrmSetting::actHoldExecute);
    connect(actRel, &QAction::triggered, this, &TfrmSetting::actRelExecute);
    connect(miSave, &QAction::triggered, this, &TfrmSetting::miSaveClick);
    connect(miSaveView, &QAction::triggered, this, &TfrmSetting::miSaveViewClick);
    connect(miSaveDeleteAll, &QAction::triggered, this, &TfrmSetting::miSaveDeleteAllClick);
    connect(miRecordStart, &QAction::triggered, this, &TfrmSetting::miRecordStartClick);
    connect(miRecordStop, &QAction::triggered, this, &TfrmSetting::miRecordStopClick);
    connect(miRecordView, &QAction::triggered, this, &TfrmSetting::miRecordViewClick);
    connect(miRecordDeleteAll, &QAction::triggered, this, &TfrmSetting::miRecordDeleteAllClick);
    // A menu opened between two idle ticks still shows the current rules.
    connect(pmSave, &QMenu::aboutToShow, this, &TfrmSetting::actMaxMinUpdate);
    connect(pmRecord, &QMenu::aboutToShow, this, &TfrmSetting::actMaxMinUpdate);
}

void TfrmSetting::CreateMaxMinPage() {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("SheetMaxMin"));
    auto* bar = new QToolBar(sheet);
    bar->setWindowTitle(QStringLiteral("Max Min toolbar"));
    bar->setGeometry(8, 8, 540, 40);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The accessible name drops the padding spaces that the visible text uses for width.
    const auto add = [&](const char* name, const QString& text, const QString& hint,
                         QStyle::StandardPixmap pixmap) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(hint);
        b->setAccessibleName(text.trimmed());
        b->setAccessibleDescription(hint);
        b->setMinimumSize(97, 36);
        bar->addWidget(b);
        return b;
    };
    btnRestart = add("btnRestart", QStringLiteral("         Restart         "),
                     QStringLiteral("Clear records"), QStyle::SP_BrowserReload);
    btnMaxMinSave = add("btnMaxMinSave", QStringLiteral("Save"), QStringLiteral("Save to file"),
                        QStyle::SP_DialogSaveButton);
    btnMaxMinExit = add("btnMaxMinExit", QStringLiteral("Exit"), QStringLiteral("Load from file"),
                        QStyle::SP_DialogCloseButton);
    connect(btnRestart, &QToolButton::clicked, this, &TfrmSetting::btnRestartClick);
    connect(btnMaxMinSave, &QToolButton::clicked, this, &TfrmSetting::btnMaxMinSaveClick);
    connect(btnMaxMinExit, &QToolButton::clicked, this, &TfrmSetting::btnMaxMinExitClick);

    PageControl1->addTab(sheet, QStringLiteral("  Max Min "));
    // Only the tag and sheet are set: no sub-mode buttons, and rangeBox and relEdit stay null, so
    // GetCurrRangeObj returns nullptr on this page and ChangeRange leaves it alone.
    Page page;
    page.tag = kMaxMinPageTag;
    page.sheet = sheet;
    FPages.push_back(page);
}

void TfrmSetting::AddFunctionPage(const PageDef& def) {
    Page page;
    page.tag = def.tag;
    page.sheet = new QWidget;
    // The tag as four hexadecimal digits, e.g. 0x1100 gives "Sheet1100".
    page.sheet->setObjectName(QStringLiteral("Sheet%1").arg(def.tag, 4, 16, QLatin1Char('0')));

    page.modeBox = new QGroupBox(page.sheet);
    page.modeBox->setGeometry(8, 4, 540, 52);
    page.modeBox->setAccessibleName(QStringLiteral("Sub-mode"));
    // Sub-modes count from 1: the first button gets tag 1.
    int subMode = 1;
    for (const char* caption : def.modes) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), page.modeBox);
        // Buttons sit left to right by sub-mode: the third is at x = 12 + 2 × 90 = 192 and is 86
        // px wide.
        radio->setGeometry(12 + (subMode - 1) * kModeSpacing, 18, kModeSpacing - 4, 22);
        radio->setAccessibleName(QStringLiteral("Sub-mode %1").arg(QString::fromLatin1(caption)));
        // ChangeMeasureCode reads this property back to find the button of the reported sub-mode.
        radio->setProperty("tag", subMode);
        // Only the user's click: checking a button to show the meter's state
        // sends nothing.
        connect(radio, &QRadioButton::clicked, this, [this, subMode] { rbtnModeClick(subMode); });
        page.modes.push_back(radio);
        ++subMode;
    }

    auto* rangeGroup = new QGroupBox(QStringLiteral(" Range "), page.sheet);
    rangeGroup->setGeometry(8, 62, 200, 52);
    page.rangeBox = new QComboBox(rangeGroup);
    page.rangeBox->setGeometry(10, 20, 180, 22);
    page.rangeBox->setAccessibleName(QStringLiteral("Range"));
    // "Auto" goes first so that kAutoItem (0) always means automatic ranging.
    page.rangeBox->addItem(QStringLiteral("Auto"));
    for (std::string_view label : ql::RangeLabels(def.rangeSource))
        page.rangeBox->addItem(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    // Set before the connect below, so the initial selection sends no range command.
    page.rangeBox->setCurrentIndex(def.initialRange);
    // Only the group is hidden; GetCurrRangeObj still returns the box, so ChangeRange also updates
    // hidden boxes.
    rangeGroup->setVisible(def.rangeShown);
    connect(page.rangeBox, &QComboBox::currentIndexChanged, this, &TfrmSetting::cbBoxRangeChange);

    if (def.relBox) {
        page.relBox = new QGroupBox(QStringLiteral("Rel"), page.sheet);
        page.relBox->setGeometry(220, 62, 160, 52);
        page.relEdit = new QLineEdit(page.relBox);
        page.relEdit->setObjectName(QStringLiteral("Edit4"));
        page.relEdit->setAccessibleName(QStringLiteral("Relative value"));
        page.relEdit->setAlignment(Qt::AlignRight);
        page.relEdit->setAccessibleName(QStringLiteral("Relative value"));
        page.relEdit->setGeometry(10, 20, 140, 22);
        // With no commander yet, the separator falls back to the user locale; AttachCommander
        // installs a validator with the protocol's separator.
        page.relEdit->setValidator(new TRelValueFilter(RelDecimalSeparator(nullptr), page.relEdit));
        // Stays hidden until SetRel(true) is called while this page is active.
        page.relBox->setVisible(false);
    }

    PageControl1->addTab(page.sheet, QString::fromLatin1(def.caption));
    FPages.push_back(page);
}

void TfrmSetting::AttachCommander(TCommander* commander) {
    // Drops every connection from the old commander to this window, so its late count replies no
    // longer arrive.
    if (Commander() != nullptr)
        disconnect(Commander(), nullptr, this, nullptr);
    SetCommander(commander);
    // With no commander, Send drops every command and the validators keep their current separator.
    if (commander == nullptr)
        return;
    connect(commander, &TCommander::SaveCountReceived, this, &TfrmSetting::SaveCountArrived);
    connect(commander, &TCommander::TrendCountReceived, this, &TfrmSetting::TrendCountArrived);
    for (const Page& page : FPages)
        if (page.relEdit != nullptr)
            page.relEdit->setValidator(
                new TRelValueFilter(RelDecimalSeparator(commander), page.relEdit));
}

void TfrmSetting::SetLcdWindow(TfrmLCD* lcd) {
    // FLCD is a QPointer and becomes null if the panel is destroyed; every use checks for null.
    FLCD = lcd;
}

void TfrmSetting::SetActivePage(int index) {
    FActivePage = index;
    // -1 records that no page is active but leaves the tab widget's current tab as it was.
    if (index >= 0)
        PageControl1->setCurrentIndex(index);
}

const TfrmSetting::Page* TfrmSetting::ActivePage() const {
    if (FActivePage < 0 || FActivePage >= static_cast<int>(FPages.size()))
        return nullptr;
    return &FPages[static_cast<std::size_t>(FActivePage)];
}

int TfrmSetting::ActivePageTag() const {
    const Page* page = ActivePage();
    // 0 can only mean "none": function pages use their function code, and the Max Min page uses
    // -1.
    return page != nullptr ? page->tag : 0;
}

std::vector<int> TfrmSetting::VisiblePageTags() const {
    std::vector<int> tags;
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i)
        if (PageControl1->isTabVisible(i))
            tags.push_back(FPages[static_cast<std::size_t>(i)].tag);
    return tags;
}

void TfrmSetting::ChangeMeasureCode(std::uint16_t MeasureCode) {
    if (FMaxMin)
        return;
    // Both take the reported code: OriMeasureCode is what rbtnModeClick compares a click against.
    FMeasureCode = FOriMeasureCode = MeasureCode;
    FMenuCode = ql::SubMode(MeasureCode);
    FFXCode = ql::ExtensionNibble(MeasureCode);
    // Exactly the pages whose tag equals the function code stay visible; with an unknown function
    // every tab is hidden and no page is active.
    const int function = ql::FunctionCode(MeasureCode);
    int active = -1;
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i) {
        const bool match = FPages[static_cast<std::size_t>(i)].tag == function;
        PageControl1->setTabVisible(i, match);
        if (match)
            active = i;
    }
    SetActivePage(active);
    if (const Page* page = ActivePage()) {
        // If no button has the reported sub-mode, the previously checked button stays checked.
        for (QRadioButton* radio : page->modes)
            if (radio->property("tag").toInt() == FMenuCode)
                radio->setChecked(true);
    }
}

void TfrmSetting::ChangeRange(std::uint8_t ARange, bool AAuto) {
    if (FMaxMin)
        return;
    // Both the working and the reported values are set, so the next cbBoxRangeChange compares
    // against the meter's state.
    FRange = FOriRange = ARange;
    FAuto = FOriAuto = AAuto;
    if (QComboBox* box = GetCurrRangeObj()) {
        // Showing the meter's state is not a choice of the user: no change event.
        const QSignalBlocker blocker(box);
        // Range n selects item n; e.g. a box holding Auto plus 4 labels has count 5, so a reported
        // range of 7 shows no selection.
        const int item = AAuto ? kAutoItem : ARange;
        box->setCurrentIndex(item < box->count() ? item : kNoSelection);
    }
}

QComboBox* TfrmSetting::GetCurrRangeObj() const {
    const Page* page = ActivePage();
    return page != nullptr ? page->rangeBox : nullptr;
}

QLineEdit* TfrmSetting::GetCurrRelObj() const {
    const Page* page = ActivePage();
    return page != nullptr ? page->relEdit : nullptr;
}

std::vector<QRadioButton*> TfrmSetting::CurrModeButtons() const {
    const Page* page = ActivePage();
    return page != nullptr ? page->modes : std::vector<QRadioButton*>{};
}

void TfrmSetting::SetRel(bool value) {
    // Stored even when the active page has no relative box, so Rel() still reports the meter's
    // flag.
    FRel = value;
    if (const Page* page = ActivePage(); page != nullptr && page->relBox != nullptr)
        page->relBox->setVisible(value);
}

void TfrmSetting::SetRelValue(const QString& value) {
    FRelValue = value;
    const Page* page = ActivePage();
    // relEdit is only created together with relBox, so relBox is not null here; while the box is
    // hidden only FRelValue keeps the text.
    if (page != nullptr && page->relEdit != nullptr && !page->relBox->isHidden())
        page->relEdit->setText(value);
}

void TfrmSetting::ShowMaxMinPage() {
    // Same loop as ChangeMeasureCode, with the Max Min tag; FMaxMin itself is left unchanged.
    int active = -1;
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i) {
        const bool match = FPages[static_cast<std::size_t>(i)].tag == kMaxMinPageTag;
        PageControl1->setTabVisible(i, match);
        if (match)
            active = i;
    }
    SetActivePage(active);
}

// --- Commands ---------------------------------------------------------------

void TfrmSetting::Send(std::function<void()> command, int waitAfterMs) {
    // With no commander nothing is queued, so the queued lambdas only run while one was attached.
    if (Commander() == nullptr)
        return;
    FPacer->Enqueue(std::move(command), waitAfterMs);
}

TSettingDialogs& TfrmSetting::Dialogs() {
    // An injected dialog provider wins; otherwise one TQtSettingDialogs is made on first use and
    // owned here.
    if (FDialogs != nullptr)
        return *FDialogs;
    if (!FOwnDialogs)
        FOwnDialogs = std::make_unique<TQtSettingDialogs>();
    return *FOwnDialogs;
}

void TfrmSetting::rbtnModeClick(int tag) {
    const Page* page = ActivePage();
    // The Max Min page has no sub-modes, so it never builds a mode code.
    if (page == nullptr || page->tag == kMaxMinPageTag)
        return;
    FMenuCode = static_cast<std::uint8_t>(tag);
    // Function tag plus 16 per sub-mode: on the VDC page (0x3100), sub-mode 2 gives 0x3100 + 0x20
    // = 0x3120.
    const auto code = static_cast<std::uint16_t>(page->tag + 16 * FMenuCode);
    // The meter's next report brings the new code back as FOriMeasureCode.
    if (code != FOriMeasureCode)
        Send([this, code] { Commander()->Cmd_ChangeMode(code); }, kModeChangeWait);
}

void TfrmSetting::cbBoxRangeChange(int index) {
    // -1 means the box was left without a selection; there is no range to send.
    if (index < 0)
        return;
    FRange = static_cast<std::uint8_t>(index);
    FAuto = index == kAutoItem;
    // Nothing to send when both old and new are automatic, or both manual with the same range;
    // e.g. reported manual range 2 and item 2 picked sends nothing, while picking Auto sends range
    // 0 with automatic on.
    if (FAuto == FOriAuto && (FAuto || FRange == FOriRange))
        return;
    // Copied now, because FRange and FAuto can change again before the pacer runs the command.
    const std::uint8_t range = FRange;
    const bool automatic = FAuto;
    Send([this, range, automatic] { Commander()->Cmd_ChangeRange(range, automatic); },
         kRangeChangeWait);
    // Taken as applied at once, so that a second choice made while the command
    // waits is compared with this one, not with what the meter reported before.
    FOriRange = FRange;
    FOriAuto = FAuto;
}

void TfrmSetting::actHoldExecute() {
    Send([this] { Commander()->Cmd_Hold(); });
}

void TfrmSetting::actMaxMinExecute() {
    // Toggles: the LCD panel's flag when a panel is linked, else the window's own; on sends 0
    // (off), off sends 1.
    const bool on = FLCD != nullptr ? FLCD->MaxMin() : FMaxMin;
    const std::uint8_t code = on ? 0 : 1;
    Send([this, code] { Commander()->Cmd_SetMaxMin(code); });
}

void TfrmSetting::actRelExecute() {
    // The dialog needs the LCD panel for its preset and the commander for its separator.
    if (FLCD == nullptr || Commander() == nullptr)
        return;
    const std::optional<TRelChoice> choice = RunRelDialog(Commander(), *FLCD, Dialogs(), this);
    // An empty result (cancelled, or text that is not a number) sends nothing.
    if (choice)
        Send([this, c = *choice] { Commander()->Cmd_SetRel(c.Enable, c.RelValue); });
}

void TfrmSetting::miSaveClick() {
    Send([this] { Commander()->Cmd_Save(); });
}

void TfrmSetting::miSaveViewClick() {
    // The stream stops first; the count arrives as a reply (SaveCountArrived).
    Send([this] { Commander()->CMD_GetData(true); }, kStopStreamWait);
    Send([this] { Commander()->Cmd_GetSaveCount(); }, kCountRequestWait);
}

void TfrmSetting::miSaveDeleteAllClick() {
    if (Dialogs().Question(this, QStringLiteral("Are you sure delete all save?")))
        Send([this] { Commander()->Cmd_DeleteAllSave(); });
}

void TfrmSetting::miRecordStartClick() {
    // The dialog lives on the stack, so its values are read out before return and the command
    // lambda holds copies.
    TfrmRecordSet dialog(this);
    if (Dialogs().Exec(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.edtName->text();
    const std::uint16_t interval = dialog.Interval();
    const auto duration = static_cast<std::uint32_t>(dialog.Duration());
    Send([this, name, interval, duration] {
        Commander()->Cmd_StartTrend(name, interval, duration);
    });
}

void TfrmSetting::miRecordStopClick() {
    Send([this] { Commander()->Cmd_StopTrend(); });
}

void TfrmSetting::miRecordViewClick() {
    // The browser window is shown first if it is linked and hidden; TrendCountArrived finishes the
    // job when the count reply comes.
    if (FTrendBrowser != nullptr)
        ShowBrowser(FTrendBrowser->Window());
    Send([this] { Commander()->Cmd_GetTrendCount(); }, kCountRequestWait);
}

void TfrmSetting::miRecordDeleteAllClick() {
    if (Dialogs().Question(this, QStringLiteral("Are you sure delete all records?")))
        Send([this] { Commander()->Cmd_DeleteAllTrend(); });
}

void TfrmSetting::btnRestartClick() {
    // Sends the same code as turning max/min on, which the "Clear records" hint ties to restarting
    // the recording.
    Send([this] { Commander()->Cmd_SetMaxMin(1); });
}

void TfrmSetting::btnMaxMinSaveClick() {
    Send([this] { Commander()->Cmd_Save(); });
}

void TfrmSetting::btnMaxMinExitClick() {
    Send([this] { Commander()->Cmd_SetMaxMin(0); });
}

// --- Enabling -----------------------------------------------------------------

bool TfrmSetting::CompFlag() const {
    // The live record table's compare flag takes precedence over the LCD panel's.
    if (FCompSource)
        return FCompSource();
    return FLCD != nullptr && FLCD->COMP();
}

void TfrmSetting::actMaxMinUpdate() {
    const bool peak = FLCD != nullptr && FLCD->Peak();
    const bool rel = FLCD != nullptr && FLCD->Rel();
    const bool maxMin = FLCD != nullptr && FLCD->MaxMin();
    const bool record = FLCD != nullptr && FLCD->Record_();
    const bool comp = CompFlag();
    // Max/min can't start while peak, relative, compare or trend recording is on; with no LCD
    // panel linked only the compare flag can disable anything.
    actMaxMin->setEnabled(!peak && !rel && !comp && !record);
    miRecordStart->setEnabled(!comp && !maxMin && !record);
    // Stop is also allowed while recording, unlike Start.
    miRecordStop->setEnabled(!comp && !maxMin);
    for (QAction* a : {miSave, miSaveView, miSaveDeleteAll, miRecordView, miRecordDeleteAll})
        a->setEnabled(!record);
}

// --- Count replies --------------------------------------------------------------

void TfrmSetting::ShowBrowser(TDockableForm* window) {
    // A window already visible is left as it is.
    if (window != nullptr && window->isHidden())
        ShowDockableForm(window);
}

void TfrmSetting::SaveCountArrived(int count) {
    // Stored before the checks, so SaveCount() reports the reply even when no browser is linked.
    FSaveCount = static_cast<std::uint16_t>(count);
    if (FSaveCount != 0) {
        // With no linked browser window a non-zero count is only stored; nothing is shown.
        if (FSaveBrowser == nullptr || FSaveBrowser->Window() == nullptr)
            return;
        FSaveBrowser->SetSaveCount(FSaveCount);
        ShowBrowser(FSaveBrowser->Window());
        // The records box shows the browser's points per page, not the saved count.
        FSaveBrowser->edtRecords()->setText(QString::number(FSaveBrowser->PagePoints()));
        FSaveBrowser->tmrRecord()->start();
        return;
    }
    if (FSaveBrowser != nullptr && FSaveBrowser->Window() != nullptr &&
        FSaveBrowser->Window()->isVisible())
        FSaveBrowser->Window()->hide();
    Dialogs().Information(this, QStringLiteral("The save is empty."));
    // View stopped the live stream for the browser; with nothing to browse no
    // browser will start it again, and the live display would stay frozen.
    Send([this] { Commander()->CMD_GetData(false); });
}

void TfrmSetting::TrendCountArrived(int count) {
    FTrendCount = static_cast<std::uint16_t>(count);
    if (FTrendCount != 0) {
        // The stream stops before the browser asks for the recordings.
        Send([this] { Commander()->CMD_GetData(true); }, kStopStreamWait);
        // Queued directly on the pacer so it runs after the stop's 600 ms wait; it needs no
        // commander, so Send's commander check does not apply.
        FPacer->Enqueue([this, n = FTrendCount] { ApplyTrendCount(n); });
        return;
    }
    if (FTrendBrowser != nullptr && FTrendBrowser->Window() != nullptr &&
        FTrendBrowser->Window()->isVisible())
        FTrendBrowser->Window()->hide();
    // No stream restart here: View for recordings only asks for the count and never stopped the
    // stream.
    Dialogs().Information(this, QStringLiteral("The record is empty."));
}

void TfrmSetting::ApplyTrendCount(int count) {
    if (FTrendBrowser == nullptr || FTrendBrowser->Window() == nullptr)
        return;
    FTrendBrowser->SetCount(count);
    // Reading starts again from the first sample.
    FTrendBrowser->SetSampleReadIndex(1);
    const int current = FTrendBrowser->CurrIndex();
    // Keeps the current index within 1..count: 0 becomes 1, 15 with a count of 10 becomes 10, and
    // 3 stays 3.
    FTrendBrowser->SetCurrIndex(current == 0 ? 1 : std::min(current, count));
    ShowBrowser(FTrendBrowser->Window());
}
