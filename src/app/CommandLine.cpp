/*
 * Builds a parser with help, version, demo and the toolkit's hidden options, parses the arguments,
 * and turns the outcome into one action with its text. The checks run in order: a parse error,
 * help, version, a stray positional argument, then a run carrying the demo flag. Messages name the
 * program by the first argument, or "ql7350s" when the list is empty.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The toolkit's own options, which QApplication takes out of the arguments
// later. Known here only so that they are not refused as unknown.
const char* const kToolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
// These take no value, so each stands alone on the command line.
const char* const kToolkitFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform offscreen" is one option, as QApplication reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Desktop companion program of the QL7350S bench digital multimeter."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Also list a simulated bridge (serial DEMO0001) with a simulated meter "
                       "behind it, to try the program without the instrument."));
    parser.addOption(demo);
    for (const char* name : kToolkitValueOptions) {
        // With a value name each of these takes the next argument, so in "-platform offscreen" the
        // word "offscreen" is not left over as a positional argument and refused below.
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : kToolkitFlagOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    TCommandLine result;
    // `parse`, unlike `process`, neither prints nor exits, so the caller decides where the text
    // goes and with what exit code.
    if (!parser.parse(arguments)) {
        result.action = TCommandLine::Action::Error;
        result.Text = parser.errorText() + QStringLiteral("\nTry '%1 --help' for the options.\n")
                                               .arg(arguments.value(0, QStringLiteral("ql7350s")));
        return result;
    }
    // "help-all" is checked by name, because `addHelpOption` returns only the --help option.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = TCommandLine::Action::Help;
        // Without an application object the parser does not know the
        // program's name.
        result.Text = parser.helpText().replace(
            QStringLiteral("<executable_name>"),
            QFileInfo(arguments.value(0, QStringLiteral("ql7350s"))).fileName());
        return result;
    }
    // The name and version are the ones main sets before it calls this function.
    if (parser.isSet(version)) {
        result.action = TCommandLine::Action::Version;
        result.Text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion());
        return result;
    }
    // Any positional argument is refused; the message names only the first one.
    if (!parser.positionalArguments().isEmpty()) {
        result.action = TCommandLine::Action::Error;
        result.Text =
            QStringLiteral("Unexpected argument '%1'.\nTry '%2 --help' for the options.\n")
                .arg(parser.positionalArguments().first(),
                     arguments.value(0, QStringLiteral("ql7350s")));
        return result;
    }
    // Only a Run result gets here, so Demo stays false in every other result.
    result.Demo = parser.isSet(demo);
    return result;
}
