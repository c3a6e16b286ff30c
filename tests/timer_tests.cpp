// The simulation timer: when it is armed, at what period, what its ticks carry, and what happens
// when no system timer can be had.

#include "model/errors.h"
#include "session/timer.h"
#include "tests/support/offscreen.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <climits>
#include <optional>
#include <thread>

namespace {

// Counts the ticks and remembers the last Sender.
struct TickLog {
    int ticks = 0;
    QObject* sender = nullptr;
    std::function<void(QObject*)> Handler() {
        return [this](QObject* Sender) {
            ++ticks;
            sender = Sender;
        };
    }
};

enum class Trigger { Enabled, Interval, OnTimer };

} // namespace

Q_DECLARE_METATYPE(Trigger)

class TimerTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private slots:
    void cleanup() { TTimer::SetRefuseArmingForTesting(false); }

    void defaults() {
        TTimer timer;
        QVERIFY(!timer.Enabled());
        QCOMPARE(timer.Interval(), 1000U);
        QVERIFY(!timer.Armed());
        QCOMPARE(timer.PeriodMs(), 0);
    }

    // Armed only while Interval is not 0, Enabled is true and a handler is set; the period is
    // never below 10 ms.
    void arming_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<unsigned>("interval");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<int>("period"); // 0: not armed

        QTest::newRow("the window's 1 ms") << true << 1U << true << 10;
        QTest::newRow("9 ms") << true << 9U << true << 10;
        QTest::newRow("10 ms") << true << 10U << true << 10;
        QTest::newRow("25 ms") << true << 25U << true << 25;
        QTest::newRow("beyond int") << true << UINT_MAX << true << INT_MAX;
        QTest::newRow("interval 0") << true << 0U << true << 0;
        QTest::newRow("disabled") << false << 1U << true << 0;
        QTest::newRow("no handler") << true << 1U << false << 0;
    }

    void arming() {
        QFETCH(bool, enabled);
        QFETCH(unsigned, interval);
        QFETCH(bool, handler);
        QFETCH(int, period);
        TickLog log;
        TTimer timer;
        // In the order the window sets them.
        timer.SetEnabled(enabled);
        timer.SetInterval(interval);
        if (handler) {
            timer.SetOnTimer(log.Handler());
        }
        QCOMPARE(timer.Armed(), period != 0);
        QCOMPARE(timer.PeriodMs(), period);
        QCOMPARE(timer.Enabled(), enabled);
        QCOMPARE(timer.Interval(), interval);
    }

    // Disabling, a zero interval or taking the handler away disarms.
    void disarming_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("Enabled false") << Trigger::Enabled;
        QTest::newRow("Interval 0") << Trigger::Interval;
        QTest::newRow("no handler") << Trigger::OnTimer;
    }

    void disarming() {
        QFETCH(Trigger, trigger);
        TickLog log;
        TTimer timer;
        timer.SetInterval(1);
        timer.SetOnTimer(log.Handler());
        timer.SetEnabled(true);
        QVERIFY(timer.Armed());
        switch (trigger) {
        case Trigger::Enabled:
            timer.SetEnabled(false);
            break;
        case Trigger::Interval:
            timer.SetInterval(0);
            break;
        case Trigger::OnTimer:
            timer.SetOnTimer({});
            break;
        }
        QVERIFY(!timer.Armed());
        QTest::qWait(60);
        QCOMPARE(log.ticks, 0);
    }

    // A property set to the value it has leaves the running period alone; a different value, or
    // any assignment of the handler, arms anew.
    void settingTheSameValueDoesNotRestart_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<bool>("sameValue");
        QTest::newRow("Enabled true again") << Trigger::Enabled << true;
        QTest::newRow("Interval unchanged") << Trigger::Interval << true;
        QTest::newRow("Interval changed") << Trigger::Interval << false;
        QTest::newRow("OnTimer assigned") << Trigger::OnTimer << false;
    }

    void settingTheSameValueDoesNotRestart() {
        QFETCH(Trigger, trigger);
        QFETCH(bool, sameValue);
        TickLog log;
        TTimer timer;
        timer.SetInterval(1000);
        timer.SetOnTimer(log.Handler());
        timer.SetEnabled(true);
        QCOMPARE(timer.ArmCount(), 1);
        QThread::msleep(30); // the period has run on by at least 30 ms
        const int remainingBefore = timer.findChild<QTimer*>()->remainingTime();
        QVERIFY(remainingBefore <= 970);

        switch (trigger) {
        case Trigger::Enabled:
            timer.SetEnabled(true);
            break;
        case Trigger::Interval:
            timer.SetInterval(sameValue ? 1000 : 999);
            break;
        case Trigger::OnTimer:
            timer.SetOnTimer(log.Handler());
            break;
        }
        const int remainingAfter = timer.findChild<QTimer*>()->remainingTime();
        QCOMPARE(timer.ArmCount(), sameValue ? 1 : 2);
        if (sameValue) {
            QVERIFY(remainingAfter <= remainingBefore); // not back at the full period
        } else {
            QVERIFY(remainingAfter > remainingBefore); // started over
        }
        QVERIFY(timer.Armed());
    }

    // Each tick calls the handler with the timer as Sender; the first comes a whole period after
    // arming, also when Stop and Start arm it anew.
    void ticksCarryTheTimerAsSender() {
        TickLog log;
        TTimer timer;
        timer.SetInterval(1);
        timer.SetOnTimer(log.Handler());
        for (int run = 0; run < 2; ++run) {
            const int before = log.ticks;
            QElapsedTimer sinceArming;
            sinceArming.start();
            timer.SetEnabled(true);
            QVERIFY(QTest::qWaitFor([&] { return log.ticks > before; }, 5000));
            const qint64 firstTickNs = sinceArming.nsecsElapsed();
            QVERIFY2(firstTickNs >= 10'000'000, qPrintable(QString::number(firstTickNs)));
            QCOMPARE(log.sender, &timer);
            timer.SetEnabled(false);
        }
    }

    // Sanity check of the floor, not a measurement: over 200 ms a 1 ms interval gives no more
    // ticks than a 10 ms period allows.
    void oneMillisecondRunsAtTen() {
        TickLog log;
        TTimer timer;
        timer.SetInterval(1);
        timer.SetOnTimer(log.Handler());
        QElapsedTimer elapsed;
        elapsed.start();
        timer.SetEnabled(true);
        while (elapsed.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const qint64 span = elapsed.elapsed();
        QVERIFY2(log.ticks <= span / 10 + 1,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(log.ticks).arg(span)));
    }

    // A tick that comes late is not made up: after the event loop was held up for many periods
    // one tick follows, not a burst.
    void lateTicksAreNotMadeUp() {
        TickLog log;
        TTimer timer;
        timer.SetInterval(10);
        timer.SetOnTimer(log.Handler());
        timer.SetEnabled(true);
        QThread::msleep(150); // 15 periods without an event loop
        QCoreApplication::processEvents();
        QCOMPARE(log.ticks, 1);
    }

    // The handler may hand the ticks to another handler while it runs.
    void handlerMayReplaceItself() {
        int first = 0;
        int second = 0;
        TTimer timer;
        timer.SetInterval(10);
        timer.SetEnabled(true);
        timer.SetOnTimer([&](QObject*) {
            ++first;
            timer.SetOnTimer([&](QObject*) { ++second; });
        });
        QTRY_VERIFY(second >= 1);
        QCOMPARE(first, 1);
    }

    // When no system timer can be had, arming throws EOutOfResources; Enabled already reads
    // true, nothing ticks, and disabling then enabling tries again.
    void refusalThrowsOutOfResources_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("Enabled set") << Trigger::Enabled;
        QTest::newRow("Interval set") << Trigger::Interval;
        QTest::newRow("OnTimer assigned") << Trigger::OnTimer;
    }

    void refusalThrowsOutOfResources() {
        QFETCH(Trigger, trigger);
        TickLog log;
        TTimer timer;
        timer.SetInterval(trigger == Trigger::Interval ? 0 : 1);
        if (trigger != Trigger::OnTimer) {
            timer.SetOnTimer(log.Handler());
        }
        if (trigger != Trigger::Enabled) {
            timer.SetEnabled(true);
        }
        QVERIFY(!timer.Armed());

        TTimer::SetRefuseArmingForTesting(true);
        std::optional<rsn::EOutOfResources> caught;
        try {
            switch (trigger) {
            case Trigger::Enabled:
                timer.SetEnabled(true);
                break;
            case Trigger::Interval:
                timer.SetInterval(1);
                break;
            case Trigger::OnTimer:
                timer.SetOnTimer(log.Handler());
                break;
            }
        } catch (const rsn::EOutOfResources& error) {
            caught = error;
        }
        TTimer::SetRefuseArmingForTesting(false);

        QVERIFY(caught.has_value());
        QCOMPARE(QString::fromStdString(caught->Message()),
                 QStringLiteral("Not enough timers available"));
        QCOMPARE(caught->ClassName(), "EOutOfResources");
        QVERIFY(timer.Enabled());
        QVERIFY(!timer.Armed());
        QTest::qWait(40);
        QCOMPARE(log.ticks, 0);

        timer.SetEnabled(false);
        timer.SetEnabled(true);
        QVERIFY(timer.Armed());
        QCOMPARE(timer.PeriodMs(), 10);
    }

    // The real refusal: a thread without an event loop has no timers to give.
    void refusalWithoutAnEventDispatcher() {
        QTest::ignoreMessage(QtWarningMsg,
                             "QObject::startTimer: Timers can only be used with threads started "
                             "with QThread");
        bool threw = false;
        bool enabledAfter = false;
        bool armedAfter = true;
        std::string message;
        std::thread worker([&] {
            TTimer timer;
            timer.SetInterval(1);
            timer.SetOnTimer([](QObject*) {});
            try {
                timer.SetEnabled(true);
            } catch (const rsn::EOutOfResources& error) {
                threw = true;
                message = error.Message();
            }
            enabledAfter = timer.Enabled();
            armedAfter = timer.Armed();
        });
        worker.join();
        QVERIFY(threw);
        QCOMPARE(QString::fromStdString(message), QStringLiteral("Not enough timers available"));
        QVERIFY(enabledAfter);
        QVERIFY(!armedAfter);
    }
};

QTEST_MAIN(TimerTests)
#include "timer_tests.moc"
