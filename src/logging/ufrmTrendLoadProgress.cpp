/*
 * Dialog that shows the progress of a trend download, with a bar, a caption and a waiting note.
 * Each setter stores its value and then calls ShowBar, which redraws all three, so callers can set
 * values in any order. The dialog is modeless. When it is deactivated while visible it raises
 * itself again, and closing it by any route emits Closed after the base class has closed it.
 */
#include "ufrmTrendLoadProgress.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

namespace {
// The bar counts in int; larger counts are shown to scale.
int BarUnits(std::uint32_t value, std::uint32_t max) {
    // Example: value 3,000,000,000 with max 4,000,000,000 exceeds int, so it maps to 3e9 ×
    // 2,147,483,647 / 4e9 = 1,610,612,735. The 64-bit product keeps that multiplication from
    // overflowing.
    constexpr std::uint32_t kMax = std::numeric_limits<int>::max();
    if (max <= kMax)
        return static_cast<int>(value);
    return static_cast<int>(std::uint64_t{value} * kMax / max);
}
} // namespace

TfrmTrendLoadProgress::TfrmTrendLoadProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmTrendLoadProgress"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setAccessibleName(QStringLiteral("Samples received"));
    pb1->setFixedSize(482, 17);
    pb1->setTextVisible(false);
    FWaiting = new QLabel(this);
    FWaiting->setObjectName(QStringLiteral("lblWaiting"));
    FWaiting->setAccessibleName(QStringLiteral("Waiting for the meter"));
    btnOK = new QPushButton(QStringLiteral("&Stop"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("Stop the download"));
    btnOK->setAutoDefault(false);
    layout->addWidget(pb1);
    layout->addWidget(FWaiting);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(515, 96);
    ShowBar();
}

void TfrmTrendLoadProgress::SetMax(std::uint32_t value) {
    FMax = value;
    ShowBar();
}

void TfrmTrendLoadProgress::SetPosition(std::uint32_t value) {
    FPosition = value;
    // A new position means a reply arrived, so the waiting note is cleared.
    FRepeats = 0;
    ShowBar();
}

void TfrmTrendLoadProgress::SetWaiting(int repeats) {
    // A negative count is treated the same as 0, meaning not waiting.
    FRepeats = std::max(repeats, 0);
    ShowBar();
}

QString TfrmTrendLoadProgress::WaitingText() const {
    if (FRepeats == 0)
        return {};
    return QStringLiteral("No reply from the meter; asked again %1 %2.")
        .arg(FRepeats)
        .arg(FRepeats == 1 ? QStringLiteral("time") : QStringLiteral("times"));
}

void TfrmTrendLoadProgress::ShowBar() {
    // Clamping to at least 1 keeps a zero maximum from giving a 0..0 range, which QProgressBar
    // draws as a busy indicator.
    pb1->setMaximum(std::max(BarUnits(FMax, FMax), 1));
    // Clamping the value stops the bar from passing full, while the caption still shows the raw
    // position.
    pb1->setValue(BarUnits(std::min(FPosition, FMax), FMax));
    setWindowTitle(QStringLiteral("%1/%2").arg(FPosition).arg(FMax));
    FWaiting->setText(WaitingText());
}

void TfrmTrendLoadProgress::setVisible(bool visible) {
    // The dialog is placed only on the change from hidden to shown, so repeated show calls do not
    // move a dialog that is already open.
    if (visible && !isVisible() && parentWidget() != nullptr) {
        // Placed here, not by the dialog's own guess, which counts on a frame
        // like the other top-level windows' and is off over a floating browser.
        QRect place(QPoint(0, 0), frameGeometry().size());
        place.moveCenter(parentWidget()->window()->frameGeometry().center());
        move(place.topLeft());
    }
    QDialog::setVisible(visible);
}

void TfrmTrendLoadProgress::done(int result) {
    QDialog::done(result);
    emit Closed();
}

void TfrmTrendLoadProgress::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // It stays in front of the browser while the download runs.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        raise();
}
