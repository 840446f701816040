/*
 * Builds a fixed-size modal options dialog with three groups: recording settings, the log journal
 * and automatic reconnection. Callers fill it through the Set methods, run it, and read the values
 * back through Config, JournalConfig and AutoReconnect; nothing is stored here. Two handlers keep
 * controls enabled to match their check box: Sample Points only while Infinite is off, and the
 * journal folder, browse button and days only while the journal is on. Both handlers also run
 * after the Set methods fill the boxes, so the enabled state is right even when no toggle signal
 * fires.
 */
#include "ufrmOptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Spin boxes from 0 to the given maximum; QSpinBox clamps a value set outside that range, so
// 200000 sample points shows as 100000 and a negative value as 0.
QSpinBox* NumberEdit(QWidget* parent, const char* name, int maximum) {
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(0, maximum);
    e->setSingleStep(1);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setGroupSeparatorShown(true);
    e->setMinimumWidth(120);
    return e;
}

QCheckBox* CaptionLeftCheckBox(QWidget* parent, const QString& caption, const char* name) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    // The caption sits on the left of the box.
    c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

} // namespace

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(tr(" Record "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    // Up to 100000 points and 3600 seconds between samples; 0 is the lowest value of both.
    edtSamplePoints = NumberEdit(GroupBox1, "edtSamplePoints", 100000);
    // Named one by one: otherwise both are read out by their group box's title.
    edtSamplePoints->setAccessibleName(tr("Sample points"));
    ckbSamplePointsInfinite =
        CaptionLeftCheckBox(GroupBox1, tr("Infinite"), "ckbSamplePointsInfinite");
    edtSampleRate = NumberEdit(GroupBox1, "edtSampleRate", 3600);
    edtSampleRate->setAccessibleName(tr("Sample rate in seconds"));
    ckbRecordSkip = CaptionLeftCheckBox(GroupBox1, tr("Skip Repeat Reading"), "ckbRecordSkip");

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(tr("Sample Points"), GroupBox1), 0, 0, Qt::AlignRight);
    grid->addWidget(edtSamplePoints, 0, 1);
    grid->addWidget(ckbSamplePointsInfinite, 0, 3, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Sample Rate"), GroupBox1), 1, 0, Qt::AlignRight);
    grid->addWidget(edtSampleRate, 1, 1);
    grid->addWidget(new QLabel(tr("S"), GroupBox1), 1, 2);
    grid->addWidget(ckbRecordSkip, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
    grid->setHorizontalSpacing(12);

    gbJournal = new QGroupBox(tr(" Log journal "), this);
    gbJournal->setObjectName(QStringLiteral("gbJournal"));
    ckbJournal = new QCheckBox(tr("Keep every recorded reading in a log on disk"), gbJournal);
    ckbJournal->setObjectName(QStringLiteral("ckbJournal"));
    ckbJournal->setAccessibleName(tr("Log journal on"));
    edtJournalFolder = new QLineEdit(gbJournal);
    edtJournalFolder->setObjectName(QStringLiteral("edtJournalFolder"));
    edtJournalFolder->setAccessibleName(tr("Log journal folder"));
    btnJournalFolder = new QPushButton(tr("Browse..."), gbJournal);
    btnJournalFolder->setObjectName(QStringLiteral("btnJournalFolder"));
    btnJournalFolder->setAccessibleName(tr("Choose the log journal folder"));
    edtJournalDays = NumberEdit(gbJournal, "edtJournalDays", 36500);
    edtJournalDays->setAccessibleName(tr("Days the log journals are kept"));
    // At its minimum of 0 the days edit shows "for ever" instead of the number; 30 is shown until
    // SetJournalConfig sets a value.
    edtJournalDays->setSpecialValueText(tr("for ever"));
    edtJournalDays->setValue(30);
    auto* journal = new QGridLayout(gbJournal);
    journal->addWidget(ckbJournal, 0, 0, 1, 4);
    journal->addWidget(new QLabel(tr("Folder"), gbJournal), 1, 0, Qt::AlignRight);
    journal->addWidget(edtJournalFolder, 1, 1, 1, 2);
    journal->addWidget(btnJournalFolder, 1, 3);
    journal->addWidget(new QLabel(tr("Keep logs"), gbJournal), 2, 0, Qt::AlignRight);
    journal->addWidget(edtJournalDays, 2, 1);
    journal->addWidget(new QLabel(tr("days"), gbJournal), 2, 2);
    journal->setColumnStretch(2, 1);
    journal->setHorizontalSpacing(12);
    // Checked before its toggled signal is connected, so no handler runs here; the journal
    // controls start enabled, which matches the checked box.
    ckbJournal->setChecked(true);
    connect(ckbJournal, &QCheckBox::toggled, this, &TfrmOptions::ckbJournalClick);
    connect(btnJournalFolder, &QPushButton::clicked, this, &TfrmOptions::btnJournalFolderClick);
    auto* connection = new QGroupBox(tr(" Connection "), this);
    connection->setObjectName(QStringLiteral("GroupBoxConnection"));
    ckbAutoReconnect =
        new QCheckBox(tr("Reconnect when the bridge comes back within a minute"), connection);
    ckbAutoReconnect->setObjectName(QStringLiteral("ckbAutoReconnect"));
    ckbAutoReconnect->setAccessibleName(tr("Reconnect after a brief USB drop-out"));
    // Starts checked; SetAutoReconnect sets the value the caller holds.
    ckbAutoReconnect->setChecked(true);
    (new QVBoxLayout(connection))->addWidget(ckbAutoReconnect);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(gbJournal);
    layout->addWidget(connection);
    layout->addWidget(buttons);

    // Either box re-applies the rule; only Infinite decides it.
    connect(ckbSamplePointsInfinite, &QCheckBox::toggled, this,
            &TfrmOptions::ckbSamplePointsInfiniteClick);
    connect(ckbRecordSkip, &QCheckBox::toggled, this, &TfrmOptions::ckbSamplePointsInfiniteClick);

    resize(631, 191);
    // The dialog is fixed at 631 by 191 pixels, or at the layout's size hint where that is larger
    // in either direction, so the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(631, 191)));
    // Sets the first enabled state of Sample Points from the still unchecked Infinite box.
    ckbSamplePointsInfiniteClick();
}

void TfrmOptions::ckbSamplePointsInfiniteClick() {
    edtSamplePoints->setEnabled(!ckbSamplePointsInfinite->isChecked());
}

void TfrmOptions::SetConfig(const TRecordConfig& config) {
    edtSamplePoints->setValue(config.Points);
    ckbSamplePointsInfinite->setChecked(config.IsInfinite);
    edtSampleRate->setValue(config.Rate);
    ckbRecordSkip->setChecked(config.IsSkipRepeat);
    // Called outright because setChecked emits toggled only on a change; this keeps the enabled
    // state right whether or not the box changed.
    ckbSamplePointsInfiniteClick();
}

TRecordConfig TfrmOptions::Config() const {
    TRecordConfig c;
    // Points is read even while Infinite is checked, so the count comes back alongside the flag.
    c.Points = edtSamplePoints->value();
    c.IsInfinite = ckbSamplePointsInfinite->isChecked();
    c.Rate = edtSampleRate->value();
    c.IsSkipRepeat = ckbRecordSkip->isChecked();
    return c;
}

void TfrmOptions::ckbJournalClick() {
    const bool on = ckbJournal->isChecked();
    // The casts give the braced list one element type, QWidget*, which the range-for needs to
    // iterate it.
    for (QWidget* w :
         {static_cast<QWidget*>(edtJournalFolder), static_cast<QWidget*>(btnJournalFolder),
          static_cast<QWidget*>(edtJournalDays)})
        w->setEnabled(on);
}

void TfrmOptions::btnJournalFolderClick() {
    // An empty edit stands for the default folder, so the chooser opens there; the placeholder
    // holds that folder once SetJournalConfig has run.
    const QString start = edtJournalFolder->text().isEmpty() ? edtJournalFolder->placeholderText()
                                                             : edtJournalFolder->text();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Folder of the log journals"), start);
    // A cancelled chooser returns an empty string, which leaves the edit as it was.
    if (!chosen.isEmpty())
        edtJournalFolder->setText(chosen);
}

void TfrmOptions::SetJournalConfig(const TJournalConfig& config, const QString& defaultFolder) {
    ckbJournal->setChecked(config.Enabled);
    // An empty configured folder leaves the edit empty, with the default folder shown greyed as
    // its placeholder.
    edtJournalFolder->setPlaceholderText(defaultFolder);
    edtJournalFolder->setText(config.Folder);
    edtJournalDays->setValue(config.KeepDays);
    ckbJournalClick();
}

TJournalConfig TfrmOptions::JournalConfig() const {
    TJournalConfig c;
    c.Enabled = ckbJournal->isChecked();
    // The default folder is kept as empty, so it follows the data folder.
    const QString folder = edtJournalFolder->text().trimmed();
    // The text is trimmed first, so the default folder typed with surrounding spaces is also
    // stored as empty; any other text is stored trimmed.
    c.Folder = folder == edtJournalFolder->placeholderText() ? QString() : folder;
    // 0 days, shown as "for ever", comes back as 0.
    c.KeepDays = edtJournalDays->value();
    return c;
}

void TfrmOptions::SetAutoReconnect(bool on) {
    ckbAutoReconnect->setChecked(on);
}

bool TfrmOptions::AutoReconnect() const {
    return ckbAutoReconnect->isChecked();
}
