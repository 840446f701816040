#pragma once

// The program's command line, read before any window system is touched, so
// that --help, --version and a mistyped option answer on a machine without a
// display. Only Qt Core is used here.

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum class Action {
        Run,     // start the program
        Help,    // print Text to standard output and end successfully
        Version, // likewise
        Error,   // print Text to standard error and end with a failure
    };
    Action action = Action::Run;
    QString Text;
    // --demo: also list the simulated bridge.
    bool Demo = false;
};

// `arguments` as the program got them, the program's name first. Options of
// the toolkit itself (-platform, -style ...) are let through for QApplication.
TCommandLine ParseCommandLine(const QStringList& arguments);
