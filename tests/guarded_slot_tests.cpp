// A slot connected through the guard: the signal's arguments reach it, an error that escapes it
// is reported at the guard and goes no further, and it does not run while a report is open.
#include "ui/guarded_slot.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <stdexcept>

namespace {

// A sender with signals of none, one and two arguments.
class Sender : public QObject {
    Q_OBJECT
signals:
    void Bare();
    void Number(int value);
    void Pair(int value, const QString& text);
};

// A receiver whose member slots take fewer arguments than the signals carry, or throw.
class Receiver : public QObject {
    Q_OBJECT
public:
    void Take(int value) { taken.append(value); }
    void Fail() { throw std::runtime_error("the slot failed"); }
    QList<int> taken;
};

} // namespace

class GuardedSlotTests : public QObject {
    Q_OBJECT

private slots:
    void init() {
        reports.clear();
        rsn::SetReportSink([this](const QString& /*caption*/, const QString& text) {
            reports.append(text);
            if (reentry) {
                reentry(); // a signal delivered while the box is open
            }
        });
    }
    void cleanup() {
        reentry = nullptr;
        rsn::SetReportSink(nullptr);
    }

    // A lambda and a member function each receive as many of the signal's arguments as they take.
    void argumentsReachTheSlot() {
        Sender sender;
        Receiver receiver;
        QStringList heard;
        QObject::connect(&sender, &Sender::Pair, &receiver,
                         rsn::GuardedSlot([&heard](int value, const QString& text) {
                             heard.append(QString::number(value) + text);
                         }));
        QObject::connect(&sender, &Sender::Pair, &receiver, rsn::GuardedSlot([&heard](int value) {
            heard.append(QString::number(value));
        }));
        QObject::connect(&sender, &Sender::Pair, &receiver,
                         rsn::GuardedSlot([&heard] { heard.append(QStringLiteral("none")); }));
        QObject::connect(&sender, &Sender::Pair, &receiver,
                         rsn::GuardedSlot(&receiver, &Receiver::Take));
        emit sender.Pair(7, QStringLiteral("a"));
        QCOMPARE(heard,
                 (QStringList{QStringLiteral("7a"), QStringLiteral("7"), QStringLiteral("none")}));
        QCOMPARE(receiver.taken, QList<int>{7});
        QVERIFY(reports.isEmpty());
    }

    // The error is reported once, with its text; the slots after it still run and the emitter
    // goes on, as the event loop would.
    void anEscapingErrorIsReportedAtTheGuard_data() {
        QTest::addColumn<bool>("member");
        QTest::newRow("lambda") << false;
        QTest::newRow("member function") << true;
    }
    void anEscapingErrorIsReportedAtTheGuard() {
        QFETCH(bool, member);
        Sender sender;
        Receiver receiver;
        if (member) {
            QObject::connect(&sender, &Sender::Number, &receiver,
                             rsn::GuardedSlot(&receiver, &Receiver::Fail));
        } else {
            QObject::connect(&sender, &Sender::Number, &receiver, rsn::GuardedSlot([](int) {
                throw std::runtime_error("the slot failed");
            }));
        }
        QObject::connect(&sender, &Sender::Number, &receiver,
                         rsn::GuardedSlot(&receiver, &Receiver::Take));
        emit sender.Number(3);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.front().contains(QStringLiteral("the slot failed")),
                 qPrintable(reports.front()));
        QCOMPARE(receiver.taken, QList<int>{3});
    }

    // A signal delivered while the box is open (a tick, say) runs no guarded slot: no box on a
    // box.
    void noSlotRunsWhileAReportIsOpen() {
        Sender sender;
        Receiver receiver;
        int runs = 0;
        QObject::connect(&sender, &Sender::Bare, &receiver, rsn::GuardedSlot([&runs] {
            ++runs;
            throw std::runtime_error("again");
        }));
        reentry = [&sender] { emit sender.Bare(); };
        emit sender.Bare();
        QCOMPARE(runs, 1);
        QCOMPARE(reports.size(), 1);
        reentry = nullptr;
        emit sender.Bare(); // the box closed: the slot runs again
        QCOMPARE(runs, 2);
    }

private:
    QStringList reports;
    std::function<void()> reentry;
};

QTEST_MAIN(GuardedSlotTests)
#include "guarded_slot_tests.moc"
