#pragma once

// The setting window: one tab page per measuring function, showing the function,
// sub-mode and range that the meter reports. This is the part the LCD panel keeps
// in step with every measurement packet; the toolbar, the menus and the commands
// to the meter are not here yet.

#include "uDockForm.h"

#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;

class TfrmSetting : public TDockableForm {
    Q_OBJECT
public:
    // Tag of the "Max Min" page; function pages carry their function code.
    static constexpr int kMaxMinPageTag = -1;

    explicit TfrmSetting(QWidget* owner = nullptr);

    // Shows the page of the reported function and remembers the reported
    // sub-mode. Does nothing while max/min mode is on.
    void ChangeMeasureCode(std::uint16_t MeasureCode);
    // Shows the reported range in the current page's range box ("Auto" when
    // automatic ranging is on). Does nothing while max/min mode is on.
    void ChangeRange(std::uint8_t ARange, bool AAuto);

    // The active page's range box / relative-value edit, or nullptr.
    QComboBox* GetCurrRangeObj() const;
    QLineEdit* GetCurrRelObj() const;

    bool Rel() const { return FRel; }
    // Shows or hides the active page's relative-value box with the value.
    void SetRel(bool value);
    QString RelValue() const { return FRelValue; }
    // The text of the relative-value box, when the active page shows one.
    void SetRelValue(const QString& value);
    bool MaxMin() const { return FMaxMin; }
    void SetMaxMin(bool value) { FMaxMin = value; }

    // Makes the "Max Min" page the only visible page and the active one.
    void ShowMaxMinPage();

    std::uint16_t MeasureCode() const { return FMeasureCode; }
    std::uint16_t OriMeasureCode() const { return FOriMeasureCode; }
    std::uint8_t MenuCode() const { return FMenuCode; }
    std::uint8_t FXCode() const { return FFXCode; }
    std::uint8_t Range() const { return FRange; }
    bool Auto() const { return FAuto; }

    QTabWidget* PageControl() const { return PageControl1; }
    // Tag of the active page; 0 when no page is active.
    int ActivePageTag() const;
    // Tags of the pages whose tab is visible, in page order.
    std::vector<int> VisiblePageTags() const;

private:
    struct Page {
        int tag = 0;
        QWidget* sheet = nullptr;
        QComboBox* rangeBox = nullptr; // inside the " Range " group box
        QGroupBox* relBox = nullptr;   // the hidden "Rel" group box (Celsius only)
        QLineEdit* relEdit = nullptr;
    };

    void AddFunctionPage(const QString& caption, std::uint16_t tag, bool rangeShown,
                         std::uint16_t rangeSource, int initialRange, bool relBox);
    void SetActivePage(int index);
    const Page* ActivePage() const;

    QTabWidget* PageControl1 = nullptr;
    std::vector<Page> FPages;
    int FActivePage = -1;

    std::uint16_t FMeasureCode = 0;
    std::uint16_t FOriMeasureCode = 0;
    std::uint8_t FMenuCode = 0;
    std::uint8_t FFXCode = 0;
    std::uint8_t FRange = 0;
    std::uint8_t FOriRange = 0;
    bool FAuto = false;
    bool FOriAuto = false;
    QString FRelValue;
    bool FRel = false;
    bool FMaxMin = false;
};
