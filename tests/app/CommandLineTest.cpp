// The command line: read before any window exists, so that --help, --version
// and a mistyped option answer on a machine without a display.

#include "CommandLine.h"

#include <QProcess>
#include <QTest>

using Action = TCommandLine::Action;
// Registers the enum with Qt's meta-type system, which QTest::addColumn<Action> and QFETCH need to
// carry it through the data rows.
Q_DECLARE_METATYPE(Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // The version row expects exactly "QL7350S 1.00", so the name and version must be set here,
    // before any row is parsed.
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("QL7350S"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    }

    // Each row gives the arguments after the program name, the expected action, whether demo mode
    // is on, and a fragment that the result's Text must contain.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("textHas");
        QTest::newRow("nothing") << QStringList{} << Action::Run << false << "";
        QTest::newRow("demo") << QStringList{"--demo"} << Action::Run << true << "";
        // Qt's own options (-platform with its value, -style with its value, -reverse) pass
        // through beside --demo without turning into an error.
        QTest::newRow("toolkit options pass")
            << QStringList{"-platform", "offscreen", "--demo", "-style", "fusion", "-reverse"}
            << Action::Run << true << "";
        QTest::newRow("help") << QStringList{"--help"} << Action::Help << false << "--demo";
        QTest::newRow("help-all") << QStringList{"--help-all"} << Action::Help << false << "--demo";
        QTest::newRow("short help") << QStringList{"-h"} << Action::Help << false << "--version";
        QTest::newRow("version") << QStringList{"--version"} << Action::Version << false
                                 << "QL7350S 1.00\n";
        QTest::newRow("unknown option")
            << QStringList{"--demon"} << Action::Error << false << "Unknown option 'demon'";
        QTest::newRow("stray argument") << QStringList{"file.txt"} << Action::Error << false
                                        << "Unexpected argument 'file.txt'";
        // A -platform with nothing after it is an error, and the message must name the option.
        QTest::newRow("toolkit option without its value")
            << QStringList{"-platform"} << Action::Error << false << "platform";
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(bool, demo);
        QFETCH(QString, textHas);
        // ParseCommandLine takes an argv-style list whose first entry is the program name, so each
        // row's list holds only what a user would type.
        arguments.prepend(QStringLiteral("ql7350s"));
        const TCommandLine c = ParseCommandLine(arguments);
        QCOMPARE(c.action, action);
        QCOMPARE(c.Demo, demo);
        QVERIFY2(c.Text.contains(textHas), qPrintable(c.Text));
        // Every error message must also point the user to --help.
        if (action == Action::Error)
            QVERIFY2(c.Text.contains(QStringLiteral("--help")), qPrintable(c.Text));
    }

    // The program itself, started where no display can be reached.
    void answersWithoutADisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("--version") << "--version" << 0 << "QL7350S 1.00"
                                   << "";
        QTest::newRow("--help") << "--help" << 0 << "Usage: ql7350s [options]"
                                << "";
        QTest::newRow("unknown option") << "--bogus" << 2 << ""
                                        << "Unknown option 'bogus'";
    }
    // Runs the built program as a child process for each option and checks its exit code and both
    // output streams.
    void answersWithoutADisplay() {
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        // Removes the variables that tell Qt where a display or platform plugin is, so the child
        // process can reach no window system.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        // QL7350S_PROGRAM is a string macro holding the path of the program under test.
        program.start(QStringLiteral(QL7350S_PROGRAM), {option});
        // Gives the child up to 120000 ms (two minutes); a timeout fails the row.
        QVERIFY(program.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // NormalExit rules out a crash, so the exit code alone then tells success (0) from a usage
        // error (2).
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(out + err));
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
        // Nothing asked for a window system.
        QVERIFY2(!err.contains(QStringLiteral("platform")), qPrintable(err));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication rather than a GUI application, so the test runner
// itself needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
