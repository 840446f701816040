#include "uMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstring>

namespace {

void SetApplicationNames() {
    QCoreApplication::setApplicationName(QStringLiteral("QL7350S"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
}

const QCommandLineOption& DemoOption() {
    static const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Also list a simulated bridge (serial DEMO0001) with a simulated meter "
                       "behind it, to try the program without the instrument."));
    return demo;
}

void Describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Desktop companion program of the QL7350S bench digital multimeter."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(DemoOption());
}

// --help and --version are answered without a display (a terminal over SSH, a
// package check): the window system is not even started for them.
bool AsksForTextOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AsksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        SetApplicationNames();
        QCommandLineParser parser;
        Describe(parser);
        parser.process(core); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("QL7350S"));
    // The desktop entry's name: the window is matched to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ql7350s"));

    QCommandLineParser parser;
    Describe(parser);
    parser.process(app);

    // Without a desktop session Qt knows no icon theme; the stock one of the
    // system is better than the built-in fallbacks when it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ql7350s")));

    TMainForm::Options options;
    options.Bridge.simulatedBridge = parser.isSet(DemoOption());
    TMainForm mainForm(std::move(options));
    mainForm.show();
    return QApplication::exec();
}
