// TfrmSave: the "View Save" tool window, the browser of the readings saved in
// the meter. It is the record table in save mode: saved-reading packets fill
// its rows, a page at a time. The readings are fetched one by one (the packet
// carries no index: each reply answers the index asked for last), watched by
// a one-second reply watchdog that asks again up to three times.
//
// Typing settles before anything is fetched: a page-size edit waits 1 s
// (tmrRecord), a page change 500 ms (tmrPage), so quick clicks fetch only the
// page finally chosen. The meter's waits around a delete and on closing run
// through a CommandPacer, so the window stays responsive meanwhile.
#pragma once

#include "CommandPacer.h"
#include "LocaleDateTime.h"
#include "ufrmRecord.h"

#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;

class TfrmSave : public TfrmRecord {
    Q_OBJECT
public:
    // Readings shown on one page unless the user says otherwise.
    static constexpr int kPagePoints = 20;
    // Waits of the meter, in milliseconds.
    static constexpr int kDeleteWait = 300;
    static constexpr int kCloseWait = 500;
    // Repeats of an unanswered request before the fetch gives up.
    static constexpr int kMaxResends = 3;

    // `pacerClock` (tests) drives the waits between commands.
    explicit TfrmSave(QWidget* owner = nullptr, std::unique_ptr<PacerClock> pacerClock = {});
    ~TfrmSave() override;

    // Number of readings saved in the meter, as last reported; shown in edtTotal.
    int SaveCount() const { return FSaveCount; }
    void SetSaveCount(int value);
    int PagePoints() const { return kPagePoints; }
    int PageCount() const { return FPageCount; }
    void SetPageCount(int value);
    int CurrPage() const { return FCurrPage; }
    void SetCurrPage(int value);
    std::uint16_t SaveStartIndex() const { return FSaveStartIndex; }
    std::uint16_t SaveEndIndex() const { return FSaveEndIndex; }
    int ResendNum() const { return FResendNum; }

    // Fetches the page shown in edtPage.
    void GetSave();
    // One saved reading, the answer to the index asked for last.
    void Receive(const uint8_t* Data, uint32_t Size) override;

    // --- Handlers (public so the setting window and tests can run them) ---
    // tmrRecord: the page size has settled; recomputes the paging and fetches.
    void tmrRecordSettled();
    // tmrPage: the page number has settled; fetches that page.
    void tmrPageSettled();
    // tmrResend: no reading came in time; asks again or gives up.
    void tmrResendTimer();
    void btnPrevClick();
    void btnNextClick();
    void btnDeleteClick();
    void btnRefreshClick();

    QLineEdit* edtRecords() const { return FedtRecords; }
    QLineEdit* edtPage() const { return FedtPage; }
    QLineEdit* edtTotal() const { return FedtTotal; }
    QTimer* tmrRecord() const { return FtmrRecord; }
    QTimer* tmrPage() const { return FtmrPage; }
    QTimer* tmrResend() const { return FtmrResend; }
    CommandPacer* Pacer() const { return FPacer; }

    QToolButton* btnRefresh = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The printed page is titled "Save Data".
    QString ReportTitle() const override { return QStringLiteral("Save Data"); }

private:
    void edtPageChange();
    void edtRecordsChange();
    // The number in an edit, or `fallback` when it holds none.
    static int NumberIn(const QLineEdit* edit, int fallback);
    // Sets edtPage without running its change handler.
    void ShowPage(int page);
    void SendGetSave(std::uint16_t index);
    void UpdateDeleteEnabled();
    // Takes one row out of the page shown (the meter deletes its reading).
    void RemoveRow(int index);
    // ATime's text: the commander's locale's default date and time form.
    QString TimeText(double dateTime) const;

    std::uint16_t FSaveCount = 0;
    int FPageCount = 0;
    int FCurrPage = 1;
    std::uint16_t FSaveStartIndex = 1;
    std::uint16_t FSaveEndIndex = 20;
    int FResendNum = 0;
    // A page is being fetched: readings that come now belong to it. Cleared
    // when the page is complete and when the user leaves it, so a late reply
    // to an abandoned page is not filed under the new one.
    bool FFetching = false;

    QLineEdit* FedtRecords = nullptr;
    QLineEdit* FedtPage = nullptr;
    QLineEdit* FedtTotal = nullptr;
    QTimer* FtmrRecord = nullptr;
    QTimer* FtmrPage = nullptr;
    QTimer* FtmrResend = nullptr;
    CommandPacer* FPacer = nullptr;
    mutable std::optional<LocaleDateTimeForm> FTimeForm; // of the locale last used
};
