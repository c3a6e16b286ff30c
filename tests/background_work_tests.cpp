// Work computed off the GUI thread for a view: its result and late progress come back on the GUI
// thread, work dropped for a change or cancelled on close never ends in the view, and an error
// in what the view does with the result is reported at the guard.
#include "ui/background_work.h"
#include "ui/guard.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Work = BackgroundWork<int>;

// A task that waits until it is let go or cancelled, then reports `progress` of its total, waits
// until it may end and returns `result`; it says whether it ran and whether it has returned.
struct GatedTask {
    std::atomic<bool> go{false};
    std::atomic<bool> end{true};
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};

    Work::Compute Compute(int result, int progress) {
        return [this, result, progress](const rsn::dynamics::SweepControl& control) {
            ran = true;
            while (!go && !control.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (progress > 0) {
                control.finished(progress);
            }
            while (!end && !control.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            returned = true;
            return result;
        };
    }
};

// What the view is told.
struct Told {
    std::vector<double> shares;
    std::vector<int> results;
};

} // namespace

class BackgroundWorkTests : public QObject {
    Q_OBJECT

private slots:
    void init() {
        reports.clear();
        rsn::SetReportSink([this](const QString& /*caption*/, const QString& text) {
            reports.append(text);
            if (whileReported) {
                whileReported(); // the box is open
            }
        });
    }
    void cleanup() {
        whileReported = nullptr;
        rsn::SetReportSink(nullptr);
    }

    // Work that takes longer than a glance shows its share done, then its result, once.
    void resultAndLateProgressReachTheView() {
        QObject owner;
        Told told;
        Work work(
            &owner, [&told](double share) { told.shares.push_back(share); },
            [&told](int result) { told.results.push_back(result); });
        GatedTask task;
        task.end = false;
        work.Start(4, task.Compute(42, 1));
        QVERIFY(work.Busy());
        QTest::qWait(400); // longer than a glance
        task.go = true;
        QTRY_COMPARE(told.shares, std::vector<double>{0.25});
        QVERIFY(told.results.empty());
        task.end = true;
        QTRY_COMPARE(told.results, std::vector<int>{42});
        QVERIFY(!work.Busy());
        QVERIFY(reports.isEmpty());
    }

    // Starting again while work goes on does nothing; work dropped for a change stops without
    // being waited for and a new start runs at once; only the new work's result is told.
    void droppedWorkNeverEndsInTheView() {
        QObject owner;
        Told told;
        Work work(
            &owner, [](double) {}, [&told](int result) { told.results.push_back(result); });
        GatedTask stale;
        GatedTask ignored;
        GatedTask fresh;
        work.Start(1, stale.Compute(1, 0));
        QTRY_VERIFY(stale.ran);
        work.Start(1, ignored.Compute(2, 0));
        work.Drop();
        QVERIFY(!work.Busy());
        work.Start(1, fresh.Compute(3, 0));
        fresh.go = true;
        QTRY_COMPARE(told.results, std::vector<int>{3});
        QTRY_VERIFY(stale.returned); // it saw the cancellation
        QTest::qWait(20);
        QCOMPARE(told.results, std::vector<int>{3});
        QVERIFY(!ignored.ran);
    }

    // Closing cancels the work and returns only once the task has returned; nothing is told.
    void cancelAndWaitLeavesNoTaskBehind() {
        QObject owner;
        Told told;
        GatedTask task;
        GatedTask reopened;
        {
            Work work(
                &owner, [](double) {}, [&told](int result) { told.results.push_back(result); });
            work.Start(1, task.Compute(7, 0));
            QTRY_VERIFY(task.ran);
            work.CancelAndWait();
            QVERIFY(task.returned);
            QVERIFY(!work.Busy());
            work.Start(1, reopened.Compute(8, 0)); // the window opened again
            QTRY_VERIFY(reopened.ran);
        } // the window goes: the work's end cancels and waits too
        QVERIFY(reopened.returned);
        QTest::qWait(20);
        QVERIFY(told.results.empty());
    }

    // An error in what the view does with the result is reported at the guard and goes no
    // further.
    void anErrorWithTheResultIsReported() {
        QObject owner;
        Work work(
            &owner, [](double) {},
            [](int /*result*/) { throw std::runtime_error("the result could not be shown"); });
        GatedTask task;
        task.go = true;
        work.Start(1, task.Compute(1, 0));
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(reports.front().contains(QStringLiteral("the result could not be shown")));
    }

    // Work that ends while an error box is open is not lost: its result is told once the box
    // has closed.
    void aResultWaitsForTheBoxToClose() {
        QObject owner;
        Told told;
        Work work(
            &owner, [](double) {}, [&told](int result) { told.results.push_back(result); });
        GatedTask task;
        work.Start(1, task.Compute(5, 0));
        QTRY_VERIFY(task.ran);
        bool toldWhileOpen = false;
        whileReported = [&] {
            task.go = true;
            QTRY_VERIFY(task.returned);
            QTest::qWait(100); // the watcher's end is delivered in the box's own event loop
            toldWhileOpen = !told.results.empty();
        };
        rsn::ReportError(QStringLiteral("a fault of a tick"));
        QVERIFY(!toldWhileOpen);
        QTRY_COMPARE(told.results, std::vector<int>{5});
    }

private:
    QStringList reports;
    std::function<void()> whileReported;
};

QTEST_MAIN(BackgroundWorkTests)
#include "background_work_tests.moc"
