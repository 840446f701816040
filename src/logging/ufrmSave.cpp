#include "ufrmSave.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

TfrmSave::TfrmSave(QWidget* owner) : TfrmRecord(owner) {
    SetCaption(QStringLiteral("View Save"));
    SetTag(4); // entry of the tool-window table
    SetIsSave(true);
    btnLoad->hide();

    FedtRecords = new QLineEdit(this);
    FedtRecords->setObjectName(QStringLiteral("edtRecords"));
    FedtRecords->setAccessibleName(QStringLiteral("Readings to fetch"));
    FedtRecords->setAlignment(Qt::AlignRight);
    FedtRecords->setMaximumWidth(60);
    if (auto* bar = btnLoad->parentWidget(); bar != nullptr && bar->layout() != nullptr)
        bar->layout()->addWidget(FedtRecords);

    FtmrRecord = new QTimer(this);
    FtmrRecord->setInterval(1000);
    // Fetching the readings is not built yet: the timer only stops itself.
    connect(FtmrRecord, &QTimer::timeout, FtmrRecord, &QTimer::stop);
}
