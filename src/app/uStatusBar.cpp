/*
 * Shows the connection, row count and follow state in three permanent labels of the status bar.
 * The three row setters each store one value (count, limit or limit-reached flag) and then call
 * ShowRows, which rebuilds the row text from all three, so they may come in any order. Connection
 * and follow texts are written straight into their labels, and the getters read each label's
 * current text back.
 */
#include "uStatusBar.h"

#include <QLabel>
#include <QLocale>

namespace {

QLabel* MakeField(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text keeps a serial number or count from being taken as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleDescription(accessibleName);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

} // namespace

TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setAccessibleName(QStringLiteral("Status"));
    FConnection = MakeField(this, "stsConnection", QStringLiteral("Connection"));
    FRows = MakeField(this, "stsRows", QStringLiteral("Rows logged"));
    FFollowing = MakeField(this, "stsFollowing", QStringLiteral("Record table scrolling"));
    // Permanent fields: a passing message never hides them.
    addPermanentWidget(FConnection, 1);
    addPermanentWidget(FRows);
    addPermanentWidget(FFollowing);
    // Runs only after all three labels exist, since these calls write into them; the empty serial
    // gives "Not connected".
    SetConnection({});
    ShowRows();
    SetFollowing(true);
}

QString TMainStatusBar::ConnectionText() const {
    return FConnection->text();
}

QString TMainStatusBar::RowsText() const {
    return FRows->text();
}

QString TMainStatusBar::FollowingText() const {
    return FFollowing->text();
}

void TMainStatusBar::SetConnection(const QString& serial) {
    FConnection->setText(serial.isEmpty() ? QStringLiteral("Not connected")
                                          : QStringLiteral("Connected to %1").arg(serial));
}

void TMainStatusBar::SetRows(int rows) {
    FRowCount = rows;
    ShowRows();
}

void TMainStatusBar::SetRowLimit(int limit) {
    FRowLimit = limit;
    ShowRows();
}

void TMainStatusBar::SetRowLimitReached(bool reached) {
    FLimitReached = reached;
    ShowRows();
}

void TMainStatusBar::SetFollowing(bool following) {
    FFollowing->setText(following ? QStringLiteral("Following new rows")
                                  : QStringLiteral("Not following new rows"));
}

void TMainStatusBar::ShowRows() {
    const QLocale locale;
    // A positive limit gives, with an English locale, count 1234 and limit 5000 as "Rows: 1,234 of
    // 5,000"; a limit of 0 or less gives "Rows: 1,234, no limit".
    QString text = FRowLimit > 0
                       ? QStringLiteral("Rows: %1 of %2")
                             .arg(locale.toString(FRowCount), locale.toString(FRowLimit))
                       : QStringLiteral("Rows: %1, no limit").arg(locale.toString(FRowCount));
    if (FLimitReached)
        text += QStringLiteral(" (limit reached)");
    FRows->setText(text);
}
