#include "uMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QL7350S"));
    QApplication::setApplicationDisplayName(QStringLiteral("QL7350S"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Desktop companion program of the QL7350S bench digital multimeter."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Also list a simulated bridge (serial DEMO0001) with a simulated meter "
                       "behind it, to try the program without the instrument."));
    parser.addOption(demo);
    parser.process(app);

    // Without a desktop session Qt knows no icon theme; the stock one of the
    // system is better than the built-in fallbacks when it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    TMainForm::Options options;
    options.Bridge.simulatedBridge = parser.isSet(demo);
    TMainForm mainForm(std::move(options));
    mainForm.show();
    return QApplication::exec();
}
