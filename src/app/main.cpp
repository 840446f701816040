#include "CommandLine.h"
#include "uMain.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("QL7350S"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    // No application display name: the platform would append it to every
    // window caption, and the main window's caption is exactly its own.

    // Answered before QApplication exists: that one needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.action) {
    case TCommandLine::Action::Help:
    case TCommandLine::Action::Version:
        std::fputs(commandLine.Text.toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::Action::Error:
        std::fputs(commandLine.Text.toLocal8Bit().constData(), stderr);
        return 2;
    case TCommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    // The desktop entry's name: the window is matched to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ql7350s"));

    // Without a desktop session Qt knows no icon theme; the stock one of the
    // system is better than the built-in fallbacks when it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ql7350s")));

    TMainForm::Options options;
    options.Bridge.simulatedBridge = commandLine.Demo;
    TMainForm mainForm(std::move(options));
    mainForm.show();
    return QApplication::exec();
}
