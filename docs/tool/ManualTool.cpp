// Build-time helper for the documentation, run by the build, never installed:
//   ql7350s-doctool screenshots OUTDIR         pictures of the program with the
//                                              simulated meter (offscreen)
//   ql7350s-doctool pdf MANUAL.md IMAGEDIR OUT.pdf
//                                              the manual as PDF with Qt's own
//                                              text layout and PDF writer
//   ql7350s-doctool icons ICON.svg OUTDIR      the icon as PNG in the usual sizes
// Each exits non-zero with a message when it cannot do its work, so the build
// stops instead of shipping a manual without pictures.

#include "HidSeam.h"
#include "ManualPdf.h"
#include "RecordFileDialogs.h"
#include "SimulatedMeter.h"
#include "uDockForm.h"
#include "uDockFrame.h"
#include "uMain.h"
#include "uUserDialogs.h"
#include "ufrmOptions.h"
#include "ufrmRecord.h"
#include "ufrmRecordSet.h"
#include "ufrmSetting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

int Fail(const QString& text) {
    std::fprintf(stderr, "ql7350s-doctool: %s\n", qPrintable(text));
    return 1;
}

// No real bridges: the pictures show the simulated one only, on any machine.
class NoHid : public ql::bridge::HidSystem {
public:
    std::vector<ql::bridge::HidDeviceInfo> Enumerate() override { return {}; }
    std::unique_ptr<ql::bridge::HidDevice> Open(const std::string&,
                                                ql::bridge::HidOpenError* error) override {
        if (error)
            *error = ql::bridge::HidOpenError::Other;
        return nullptr;
    }
};

// No message box may wait for a click during the build. A modal window the
// program opens goes to OnExec, which takes its picture, and is then closed.
class SilentDialogs : public TUserDialogs, public RecordFileDialogs {
public:
    std::function<void(QDialog&)> OnExec;

    void Information(QWidget*, const QString& text) override {
        std::fprintf(stderr, "information: %s\n", qPrintable(text));
    }
    bool Question(QWidget*, const QString&) override { return false; }
    void Warning(QWidget*, const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    int Exec(QDialog& dialog) override {
        if (OnExec)
            OnExec(dialog);
        return QDialog::Rejected;
    }
    void OpenDocument(const QString&) override {}
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString OpenFileName(QWidget*, const QString&) override { return {}; }
};

void Run(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Waits for the program, long enough for a loaded build machine.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

bool Save(QWidget* widget, const QString& dir, const char* name, QString* error) {
    const QPixmap picture = widget->grab();
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (picture.isNull() || !picture.save(path, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Readings stored and a trend recorded in the meter's memory, on the meter's
// own clock before the program connects, so the browsers have something to show.
std::shared_ptr<ql::sim::SimulatedMeter> MeterWithMemory() {
    auto meter = std::make_shared<ql::sim::SimulatedMeter>();
    meter->UseDemoInputs();
    using std::chrono::seconds;
    for (int i = 0; i < 8; ++i) {
        meter->Advance(seconds(7));
        meter->SaveReading();
    }
    meter->StartRecording("Bench", 10, 60);
    for (int i = 0; i < 20 * 60; ++i)
        meter->Advance(seconds(1));
    meter->StopRecording();
    return meter;
}

int Screenshots(const QString& outDir) {
    if (!QDir().mkpath(outDir))
        return Fail(QStringLiteral("cannot create %1").arg(outDir));
    // A folder of its own: no user's Config.ini or window layout changes the pictures.
    QTemporaryDir home;
    auto dialogs = std::make_shared<SilentDialogs>();
    TMainForm::Options options;
    options.ProgramDir = home.path();
    options.UserConfigDir = home.path();
    options.KeepLayout = false;
    options.DataDir = home.path();
    options.Dialogs = dialogs;
    options.Bridge.simulatedBridge = true;
    options.Bridge.hotPlug = false;
    options.Bridge.hidSystem = std::make_shared<NoHid>();
    options.SimulatedMeter = MeterWithMemory();
    TMainForm form(std::move(options));
    form.resize(1200, 800);
    form.show();
    Run(300);
    QString error;
    if (!form.ActionConnect->isEnabled())
        return Fail(QStringLiteral("the simulated bridge is not listed"));
    form.ActionConnect->trigger();
    // A few seconds of readings: the table fills and the chart draws a line.
    Run(4000);
    if (!form.ActionConnect->isChecked())
        return Fail(QStringLiteral("the simulated meter did not connect"));
    struct Shot {
        QWidget* widget;
        const char* name;
    };
    const Shot shots[] = {
        {&form, "main-window.png"},         {DockForms[0], "lcd-panel.png"},
        {DockForms[1], "record-table.png"}, {DockForms[2], "setting-window.png"},
        {DockForms[3], "chart.png"},
    };
    for (const Shot& shot : shots)
        if (!shot.widget || !Save(shot.widget, outDir, shot.name, &error))
            return Fail(error.isEmpty() ? QStringLiteral("a window is missing") : error);

    auto* record = qobject_cast<TfrmRecord*>(DockForms[1].data());
    auto* setting = qobject_cast<TfrmSetting*>(DockForms[2].data());
    if (!record || !setting)
        return Fail(QStringLiteral("the record table or the setting window is missing"));

    // The modal windows: each is shown, pictured and closed by the dialog seam.
    const auto picture = [&](QAction* action, const char* name,
                             const std::function<void(QDialog&)>& prepare) {
        bool taken = false;
        dialogs->OnExec = [&](QDialog& dialog) {
            if (prepare)
                prepare(dialog);
            dialog.show();
            Run(400);
            taken = Save(&dialog, outDir, name, &error);
            dialog.hide();
        };
        action->trigger();
        dialogs->OnExec = nullptr;
        if (!taken && error.isEmpty())
            error = QStringLiteral("%1 was not opened").arg(QString::fromLatin1(name));
        return taken;
    };
    record->SetFileDialogs(dialogs.get());
    QAction print;
    QObject::connect(&print, &QAction::triggered, record, &TfrmRecord::btnPrintClick);
    if (!picture(&print, "print-preview.png", [](QDialog& preview) { preview.resize(900, 640); }))
        return Fail(error);
    if (!picture(setting->actRel, "rel-setting.png", nullptr))
        return Fail(error);
    if (!picture(setting->miRecordStart, "record-setting.png", [](QDialog& dialog) {
            if (auto* set = qobject_cast<TfrmRecordSet*>(&dialog))
                set->edtName->setText(QStringLiteral("Bench"));
        }))
        return Fail(error);

    if (!form.ActionSimMeter)
        return Fail(QStringLiteral("the Device menu has no simulated front panel"));
    form.ActionSimMeter->trigger();
    QWidget* panel = nullptr;
    WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSimMeter") && w->isVisible())
                panel = w;
        return panel != nullptr;
    });
    Run(200);
    if (!panel || !Save(panel, outDir, "simulated-meter.png", &error))
        return Fail(error.isEmpty() ? QStringLiteral("the simulated front panel did not open")
                                    : error);
    panel->hide();

    // The browsers fetch from the meter; each is pictured once its data is in.
    TDockableForm* saves = DockForms[4];
    TDockableForm* trends = DockForms[5];
    if (!saves || !trends)
        return Fail(QStringLiteral("a browser is missing"));
    setting->miSaveView->trigger();
    const bool savesShown = WaitFor([&] {
        auto* table = saves->findChild<QAbstractItemView*>();
        return saves->isVisible() && table && table->model() && table->model()->rowCount() >= 8;
    });
    Run(300);
    if (!savesShown || !Save(saves, outDir, "save-browser.png", &error))
        return Fail(error.isEmpty() ? QStringLiteral("the stored readings did not arrive") : error);
    saves->close();
    Run(1500);

    setting->miRecordView->trigger();
    const bool trendShown = WaitFor([&] {
        auto* name = trends->findChild<QLineEdit*>(QStringLiteral("edtName"));
        QWidget* progress = trends->findChild<QWidget*>(QStringLiteral("frmTrendLoadProgress"));
        // The progress window goes away once every sample is in.
        return trends->isVisible() && name && name->text().startsWith(QLatin1String("Bench")) &&
               !progress;
    });
    Run(300);
    if (!trendShown || !Save(trends, outDir, "trend-browser.png", &error))
        return Fail(error.isEmpty() ? QStringLiteral("the trend recording did not download")
                                    : error);
    trends->close();
    Run(300);

    TfrmOptions dialog(&form);
    dialog.SetConfig(TRecordConfig{});
    dialog.show();
    Run(200);
    if (!Save(&dialog, outDir, "options.png", &error))
        return Fail(error);
    dialog.hide();
    form.ActionConnect->trigger();
    Run(200);
    return 0;
}

int Icons(const QString& svgPath, const QString& outDir) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return Fail(QStringLiteral("cannot read %1").arg(svgPath));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString dir = QDir(outDir).filePath(QStringLiteral("%1x%1").arg(size));
        const QString path = QDir(dir).filePath(QStringLiteral("ql7350s.png"));
        if (!QDir().mkpath(dir) || !image.save(path, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QL7350S"));
    const QStringList args = QApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("screenshots") && args.size() == 2)
        return Screenshots(args[1]);
    if (command == QLatin1String("icons") && args.size() == 3)
        return Icons(args[1], args[2]);
    if (command == QLatin1String("pdf") && args.size() == 4) {
        QFile in(args[1]);
        if (!in.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(args[1]));
        const QString problem = WriteManualPdf(QString::fromUtf8(in.readAll()), args[2], args[3]);
        return problem.isEmpty() ? 0 : Fail(problem);
    }
    return Fail(QStringLiteral("usage: ql7350s-doctool screenshots OUTDIR | pdf MANUAL.md "
                               "IMAGEDIR OUT.pdf | icons ICON.svg OUTDIR"));
}
