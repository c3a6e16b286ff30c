// The program as a process: how it ends when start-up fails.
#include "tests/support/offscreen.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class AppTests : public QObject {
    Q_OBJECT
private slots:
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
