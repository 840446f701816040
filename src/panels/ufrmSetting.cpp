#include "ufrmSetting.h"

#include "Measurement.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNoSelection = -1;
constexpr int kAutoItem = 0;

} // namespace

TfrmSetting::TfrmSetting(QWidget* owner) : TDockableForm(owner) {
    setObjectName(QStringLiteral("frmSetting"));
    SetCaption(QStringLiteral("Setting"));
    resize(566, 199);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 36, 0, 0); // the toolbar's place
    layout->addWidget(PageControl1);

    // Page order and tags as the meter's function codes run through them. Pages
    // whose function has no selectable range keep a hidden range box listing the
    // ranges of a related function.
    AddFunctionPage(QStringLiteral("   VAC    "), 0x1100, true, 0x1100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   mVAC   "), 0x2100, true, 0x2100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("    VDC   "), 0x3100, true, 0x3100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   mVDC   "), 0x4100, true, 0x4100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("  Celsius "), 0x8100, false, 0x1100, kAutoItem, true);
    AddFunctionPage(QStringLiteral("Fahrenheit"), 0x8200, false, 0x1100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("    Ohm   "), 0x5100, true, 0x5100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("  Beeper  "), 0x5200, false, 0x5100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("    ns    "), 0x5300, false, 0x5100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   Diode  "), 0x6100, false, 0x5100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("    Cap   "), 0x6200, true, 0x6200, kNoSelection, false);
    AddFunctionPage(QStringLiteral("    Hz    "), 0x7100, true, 0x7100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   Duty   "), 0x7200, true, 0x7200, kAutoItem, false);
    AddFunctionPage(QStringLiteral(" mS-Pulse "), 0x7300, true, 0x7300, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   uADC   "), 0x9100, true, 0x9100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   uAAC   "), 0x9200, true, 0x9200, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   mADC   "), 0xA100, true, 0xA100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("   mAAC   "), 0xA200, true, 0xA200, kNoSelection, false);
    AddFunctionPage(QStringLiteral("    ADC   "), 0xB100, true, 0xB100, kAutoItem, false);
    AddFunctionPage(QStringLiteral("    AAC   "), 0xB200, true, 0xB200, kAutoItem, false);

    auto* maxMinSheet = new QWidget;
    maxMinSheet->setObjectName(QStringLiteral("SheetMaxMin"));
    PageControl1->addTab(maxMinSheet, QStringLiteral("  Max Min "));
    FPages.push_back(Page{kMaxMinPageTag, maxMinSheet, nullptr, nullptr, nullptr});

    // Only the first page shows before the meter reports its function.
    for (int i = 1; i < static_cast<int>(FPages.size()); ++i)
        PageControl1->setTabVisible(i, false);
    SetActivePage(0);
}

void TfrmSetting::AddFunctionPage(const QString& caption, std::uint16_t tag, bool rangeShown,
                                  std::uint16_t rangeSource, int initialRange, bool relBox) {
    Page page;
    page.tag = tag;
    page.sheet = new QWidget;
    page.sheet->setObjectName(QStringLiteral("Sheet%1").arg(tag, 4, 16, QLatin1Char('0')));

    auto* rangeGroup = new QGroupBox(QStringLiteral(" Range "), page.sheet);
    rangeGroup->setGeometry(8, 70, 200, 52);
    page.rangeBox = new QComboBox(rangeGroup);
    page.rangeBox->setGeometry(10, 20, 180, 22);
    page.rangeBox->setAccessibleName(QStringLiteral("Range"));
    page.rangeBox->addItem(QStringLiteral("Auto"));
    for (std::string_view label : ql::RangeLabels(rangeSource))
        page.rangeBox->addItem(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    page.rangeBox->setCurrentIndex(initialRange);
    rangeGroup->setVisible(rangeShown);

    if (relBox) {
        page.relBox = new QGroupBox(QStringLiteral("Rel"), page.sheet);
        page.relBox->setGeometry(220, 70, 160, 52);
        page.relEdit = new QLineEdit(page.relBox);
        page.relEdit->setObjectName(QStringLiteral("Edit4"));
        page.relEdit->setAlignment(Qt::AlignRight);
        page.relEdit->setAccessibleName(QStringLiteral("Relative value"));
        page.relEdit->setGeometry(10, 20, 140, 22);
        page.relBox->setVisible(false);
    }

    PageControl1->addTab(page.sheet, caption);
    FPages.push_back(page);
}

void TfrmSetting::SetActivePage(int index) {
    FActivePage = index;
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
    FMeasureCode = FOriMeasureCode = MeasureCode;
    FMenuCode = ql::SubMode(MeasureCode);
    FFXCode = ql::ExtensionNibble(MeasureCode);
    const int function = ql::FunctionCode(MeasureCode);
    int active = -1;
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i) {
        const bool match = FPages[static_cast<std::size_t>(i)].tag == function;
        PageControl1->setTabVisible(i, match);
        if (match)
            active = i;
    }
    SetActivePage(active);
}

void TfrmSetting::ChangeRange(std::uint8_t ARange, bool AAuto) {
    if (FMaxMin)
        return;
    FRange = FOriRange = ARange;
    FAuto = FOriAuto = AAuto;
    if (QComboBox* box = GetCurrRangeObj()) {
        // Showing the meter's state is not a choice of the user: no change event.
        const QSignalBlocker blocker(box);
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

void TfrmSetting::SetRel(bool value) {
    FRel = value;
    if (const Page* page = ActivePage(); page != nullptr && page->relBox != nullptr)
        page->relBox->setVisible(value);
}

void TfrmSetting::SetRelValue(const QString& value) {
    FRelValue = value;
    const Page* page = ActivePage();
    if (page != nullptr && page->relEdit != nullptr && !page->relBox->isHidden())
        page->relEdit->setText(value);
}

void TfrmSetting::ShowMaxMinPage() {
    int active = -1;
    for (int i = 0; i < static_cast<int>(FPages.size()); ++i) {
        const bool match = FPages[static_cast<std::size_t>(i)].tag == kMaxMinPageTag;
        PageControl1->setTabVisible(i, match);
        if (match)
            active = i;
    }
    SetActivePage(active);
}
