// The program as a process: its command line, and how it ends when start-up fails.
#include "tests/support/offscreen.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program offscreen with arguments and waits for it to end by itself.
Finished RunProgram(const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(rsn::test::OffscreenEnvironment());
    program.start(RSNEURON_APP, arguments);
    Finished finished;
    if (program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit) {
        finished.exitCode = program.exitCode();
    } else {
        program.kill();
        program.waitForFinished();
    }
    finished.out = program.readAllStandardOutput();
    finished.err = program.readAllStandardError();
    return finished;
}

// The program's own lines on stderr: those that start with its name (Qt may add lines of its
// own, such as a note on the runtime folder).
QStringList OwnLines(const QByteArray& err) {
    QStringList own;
    for (const QString& line : QString::fromUtf8(err).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("rsneuron"))) {
            own << line;
        }
    }
    return own;
}

} // namespace

class AppTests : public QObject {
    Q_OBJECT
private slots:
    // --help and --version answer on stdout and end the program before any window opens.
    void helpAndVersionAnswerAndExit_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // The usage line names the program as it was started: by its path here.
        const QString usage = QStringLiteral("Usage: %1 [options] [FILE]\n").arg(RSNEURON_APP);
        QTest::newRow("--help") << "--help" << usage;
        QTest::newRow("-h") << "-h" << usage;
        QTest::newRow("--help-all") << "--help-all" << usage;
        QTest::newRow("--version") << "--version"
                                   << "rsneuron " RSNEURON_VERSION "\n";
        QTest::newRow("-v") << "-v"
                            << "rsneuron " RSNEURON_VERSION "\n";
    }
    void helpAndVersionAnswerAndExit() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        const Finished finished = RunProgram({option});
        QCOMPARE(finished.exitCode, 0);
        QVERIFY2(finished.out.startsWith(expected.toUtf8()), finished.out.constData());
        QCOMPARE(OwnLines(finished.err), QStringList());
    }

    void helpListsTheRunFileAndTheOptions() {
        const QString help = QString::fromUtf8(RunProgram({"--help"}).out);
        for (const char* part : {"FILE", "--help", "--version", "run file"}) {
            QVERIFY2(help.contains(QLatin1String(part)), part);
        }
        QVERIFY2(!help.contains(QLatin1String("-platform")),
                 "Qt's own options only with --help-all");
        const QString helpAll = QString::fromUtf8(RunProgram({"--help-all"}).out);
        QVERIFY2(helpAll.contains(QLatin1String("-platform")), "Qt's own options");
    }

    // A command line the program does not understand: exit code 2 and one line on stderr, with
    // no window.
    void badCommandLineExitsWith2_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << "rsneuron: Unknown option 'bogus'. Try 'rsneuron --help'.";
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << "rsneuron: Unknown option 'x'. Try 'rsneuron --help'.";
        QTest::newRow("unknown option after a file")
            << QStringList{"run.rsnrun", "--steps"}
            << "rsneuron: Unknown option 'steps'. Try 'rsneuron --help'.";
        QTest::newRow("two files") << QStringList{"a.rsnrun", "b.rsnrun"}
                                   << "rsneuron: one run file at most. Try 'rsneuron --help'.";
    }
    void badCommandLineExitsWith2() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Finished finished = RunProgram(arguments);
        QCOMPARE(finished.exitCode, 2);
        QCOMPARE(OwnLines(finished.err), QStringList{message});
        QCOMPARE(finished.out, QByteArray());
    }

    void startUpFailureIsReportedWithExitCode1() {
        QProcess program;
        QProcessEnvironment environment = rsn::test::OffscreenEnvironment();
        environment.insert("RSNEURON_TEST_STARTUP_FAILURE", "The window could not be created");
        program.setProcessEnvironment(environment);
        program.start(RSNEURON_APP, {});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(program.readAllStandardError().contains(
                     "Application Error: Exception: The window could not be created\n"),
                 "the class name and message are on stderr");
    }
};

QTEST_GUILESS_MAIN(AppTests)
#include "app_tests.moc"
