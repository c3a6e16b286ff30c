// The main window on the offscreen platform: its controls, their states, the handlers, the guard.
#include "model/errors.h"
#include "session/timer.h"
#include "tests/support/offscreen.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// Entry i of both lists belongs to the same report, because the sink installed in init() appends
// to the two together. Comparing a whole list therefore checks the number of reports as well as
// their wording.
struct ReportLog {
    QStringList captions;
    QStringList texts;
};

} // namespace

class WindowTests : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain() before it constructs the application object, which is the last
    // moment at which the choice of platform still takes effect.
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    // Made afresh by init() and destroyed by cleanup() around every test function and every data
    // row, so no counters, model state or focus carry over from one to the next.
    std::unique_ptr<TfrmRSNeuron> window;
    ReportLog reports;

    // The enabled states: Start, Stop, Exit, check box, slider, timer.
    void ExpectIdle() {
        // A failing QVERIFY returns from the function it stands in. Here that ends the helper
        // alone: the calling test is marked as failed but runs on.
        QVERIFY(window->BButStart->isEnabled());
        QVERIFY(!window->BButStop->isEnabled());
        QVERIFY(window->BButExit->isEnabled());
        QVERIFY(window->CBFixedX->isEnabled());
        QVERIFY(window->slidCurrentIn->isEnabled());
        QVERIFY(!window->Timer1->Enabled());
    }
    void ExpectRunning() {
        QVERIFY(!window->BButStart->isEnabled());
        QVERIFY(window->BButStop->isEnabled());
        QVERIFY(!window->BButExit->isEnabled());
        QVERIFY(!window->CBFixedX->isEnabled());
        // The slider is the one input that stays enabled during a run, so the current can be
        // changed while the trace is being drawn.
        QVERIFY(window->slidCurrentIn->isEnabled());
        QVERIFY(window->Timer1->Enabled());
    }
    // Delivers ticks by direct call, without waiting for the timer. Counts stay exact as long as
    // the event loop does not run meanwhile, since an armed Timer1 could then add ticks of its
    // own.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            window->DeliverTick();
        }
    }

private slots:
    void init() {
        reports = {};
        // Installed before the window is constructed, so that a report made during construction
        // also reaches the log; windowAtStartUp() relies on this when it expects none.
        rsn::SetReportSink([this](const QString& caption, const QString& text) {
            reports.captions << caption;
            reports.texts << text;
        });
        window = std::make_unique<TfrmRSNeuron>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window goes first, while the sink is still in place, so a report made during its
        // destruction is logged. Only then is the sink that captures this object removed.
        window.reset();
        rsn::SetReportSink(nullptr);
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // The chart starts 8 pixels left of its parent's edge and ends at -8 + 545 = 537, which
        // leaves a gap of 6 pixels before the slider at 543.
        QTest::newRow("chart") << "chartNeuron" << QRect(-8, 12, 545, 278) << "";
        QTest::newRow("slider") << "slidCurrentIn" << QRect(543, 8, 105, 289) << "";
        QTest::newRow("start") << "BButStart" << QRect(665, 11, 49, 25) << "Start";
        QTest::newRow("stop") << "BButStop" << QRect(665, 42, 49, 25) << "Stop";
        QTest::newRow("exit") << "BButExit" << QRect(665, 88, 49, 25) << "Exit";
        QTest::newRow("check box") << "CBFixedX" << QRect(665, 129, 105, 17) << "Fixed X-Axis";
        QTest::newRow("label") << "lblTest" << QRect(665, 184, 37, 16) << "lblTest";
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // Qt Test builds the data rows before init() has made a window, so the rows carry names
        // and the pointers are looked up here, once the controls exist.
        const std::map<QString, QWidget*> controls{
            {"chartNeuron", window->chartNeuron}, {"slidCurrentIn", window->slidCurrentIn},
            {"BButStart", window->BButStart},     {"BButStop", window->BButStop},
            {"BButExit", window->BButExit},       {"CBFixedX", window->CBFixedX},
            {"lblTest", window->lblTest}};
        QWidget* control = controls.at(name);
        QCOMPARE(control->geometry(), geometry);
        // The check box is a QAbstractButton too and takes this branch. The chart and the slider
        // match neither cast, so only their geometry is compared and their caption column stays
        // empty.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), caption);
            // An ampersand in a button's text would give it a shortcut, so this also holds the
            // captions free of mnemonics.
            QVERIFY(button->shortcut().isEmpty());
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), caption);
        }
    }

    void windowAtStartUp() {
        // The bit count follows from the pointer size of the build: 8-byte pointers give "(64
        // Bit)".
        QCOMPARE(
            window->windowTitle(),
            QStringLiteral("Regular Spiking (RS) Neuron (%1 Bit)").arg(int(sizeof(void*) * 8)));
        QCOMPARE(window->size(), QSize(772, 324));
        QCOMPARE(window->font().pixelSize(), 13);
        ExpectIdle();
        QVERIFY(!window->CBFixedX->isChecked());
        QCOMPARE(window->chartNeuron->Contents().ItemCount(), size_t(0));
        QCOMPARE(window->chartNeuron->Contents().Scale1X().RangeLow, 0.0);
        // The span of 30 lasts only until the first Start, which sets the axis to 0..100.
        QCOMPARE(window->chartNeuron->Contents().Scale1X().RangeHigh, 30.0);
        QCOMPARE(window->Timer1->Interval(), 1u);
        QVERIFY(reports.texts.isEmpty());
    }

    // The slider shows 10.0 pA at start-up, and that is the current simulated from the first tick.
    void currentShownIsCurrentSimulated() {
        QCOMPARE(window->slidCurrentIn->Digit(), 143);
        QCOMPARE(window->Model().I_, window->slidCurrentIn->Value());
        QCOMPARE(window->Model().LastV, -60.0F);
        QCOMPARE(window->Model().LastU, 0.0F);
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        Ticks(1);
        QVERIFY(window->Model().LastV > -60.0F);
        // A tick appends four items: the red pen move and line, then the blue pen move and line.
        // Item 1 is the end of the red segment, so its y is the input current.
        QCOMPARE(window->chartNeuron->Contents().Item(1).y, double(window->slidCurrentIn->Value()));
    }

    void startAndStopFollowTheStateTable() {
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        ExpectRunning();
        QCOMPARE(window->chartNeuron->Contents().Scale1X().RangeHigh, 100.0);
        // Disabled controls ignore clicks.
        QTest::mouseClick(window->CBFixedX, Qt::LeftButton);
        QVERIFY(!window->CBFixedX->isChecked());
        QTest::mouseClick(window->BButStop, Qt::LeftButton);
        ExpectIdle();
        QTest::mouseClick(window->CBFixedX, Qt::LeftButton);
        QVERIFY(window->CBFixedX->isChecked());
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        ExpectRunning();
        QVERIFY(window->CBFixedX->isChecked());
    }

    void stopKeepsThePictureAndStartContinuesTheModel() {
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        QTest::keyClick(window->slidCurrentIn, Qt::Key_End);
        Ticks(150);
        QTest::mouseClick(window->BButStop, Qt::LeftButton);
        const size_t items = window->chartNeuron->Contents().ItemCount();
        const float lastV = window->Model().LastV;
        const float lastU = window->Model().LastU;
        // Each tick adds 4 items. The scrolling window fills after 81 ticks, and from the 82nd on
        // each tick also drops the oldest 4, so 150 ticks leave 81 × 4 = 324.
        QCOMPARE(items, size_t(324));
        // XArg counts every step of the run, including those whose items have already scrolled
        // out.
        QCOMPARE(window->Counters().XArg, 150.0);

        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        // Start clears the picture, the step counter and the axis, while the potential, the
        // recovery value and the slider's current carry over into the new run.
        QCOMPARE(window->chartNeuron->Contents().ItemCount(), size_t(0));
        QCOMPARE(window->Counters().XArg, 0.0);
        QCOMPARE(window->chartNeuron->Contents().Scale1X().RangeLow, 0.0);
        QCOMPARE(window->Model().LastV, lastV);
        QCOMPARE(window->Model().LastU, lastU);
        QCOMPARE(window->Model().I_, 70.0F);
        Ticks(1);
        // The first blue segment starts where the previous run ended.
        QCOMPARE(window->chartNeuron->Contents().Item(2).y, double(lastV));
    }

    void tabOrderSkipsDisabledControls() {
        // Keyboard focus is given only within an active window, and activation can arrive late,
        // hence the retrying check two lines below.
        window->activateWindow();
        window->BButStart->setFocus();
        QTRY_VERIFY(window->BButStart->hasFocus());
        // Stop is disabled while idle, so Tab goes from Start straight to Exit. The last entry
        // checks that the order wraps round to Start.
        const QList<QWidget*> expected{window->BButExit, window->CBFixedX, window->slidCurrentIn,
                                       window->BButStart};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void sliderKeysSetTheCurrent_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<float>("current");
        // One key step is about 0.07 pA: 10.08 and 9.94 lie on either side of the starting value
        // of about 10.01.
        QTest::newRow("up") << int(Qt::Key_Up) << 10.08F;
        QTest::newRow("down") << int(Qt::Key_Down) << 9.94F;
        QTest::newRow("home") << int(Qt::Key_Home) << 9.99999997e-07F;
        QTest::newRow("end") << int(Qt::Key_End) << 70.0F;
    }
    void sliderKeysSetTheCurrent() {
        QFETCH(int, key);
        QFETCH(float, current);
        window->slidCurrentIn->setFocus();
        QTest::keyClick(window->slidCurrentIn, Qt::Key(key));
        QCOMPARE(window->Model().I_, window->slidCurrentIn->Value());
        // The tolerance is far smaller than the 0.07 pA between neighbouring positions, so being
        // one position off fails.
        QVERIFY(std::fabs(window->Model().I_ - current) < 0.005F);
    }

    void timerTicksOnlyWhileRunning() {
        // qWait() runs the event loop, so an armed timer would tick here; a 1 ms interval makes 50
        // ms ample time to show it.
        QTest::qWait(50);
        QCOMPARE(window->Counters().XArg, 0.0);
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        // Retries while events are processed, so the real timer drives these ticks, unlike in the
        // tests that call Ticks().
        QTRY_VERIFY(window->Counters().XArg >= 3.0);
        QTest::mouseClick(window->BButStop, Qt::LeftButton);
        const double stoppedAt = window->Counters().XArg;
        QTest::qWait(60);
        QCOMPARE(window->Counters().XArg, stoppedAt);
    }

    void exitClosesTheWindow() {
        QSignalSpy closed(window.get(), &QObject::destroyed);
        QTest::mouseClick(window->BButExit, Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }

    // A tick whose step overflows is reported once, stops where the fault left it, and the
    // following tick runs on the state it left.
    void faultInATickIsReportedAndTheRunGoesOn() {
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        window->Timer1->SetEnabled(false); // tick by hand
        Ticks(5);
        rsn::NeuronModel& model = window->Model();
        // 1e21 itself fits in a float, whose largest value is about 3.4e38, so the fault arises in
        // the step and not in this assignment.
        model.LastV = 1e21F; // the next potential is too large for a float
        Ticks(1);
        QCOMPARE(reports.texts, QStringList{"Floating point overflow."});
        QCOMPARE(reports.captions, QStringList{QCoreApplication::applicationName()});
        // The faulting tick neither counts nor plots: XArg stays at 5 and the items at 5 × 4 = 20.
        QCOMPARE(window->Counters().XArg, 5.0);
        QCOMPARE(window->chartNeuron->Contents().ItemCount(), size_t(20));

        // The fault leaves LastV at 1e21, so without this repair the next tick would fault again
        // and add a second report.
        model.LastV = -60;
        model.LastU = 0;
        Ticks(1);
        QCOMPARE(reports.texts.size(), 1);
        QCOMPARE(window->Counters().XArg, 6.0);
        QCOMPARE(window->chartNeuron->Contents().ItemCount(), size_t(24));
    }

    // With the real box: one box while the timer keeps running, the window disabled meanwhile,
    // and ticks resume after OK.
    void reportBoxBlocksTicksUntilOk() {
        // Without a sink the report opens a real message box, whose own event loop keeps the
        // timers going while it is up.
        rsn::SetReportSink(nullptr);
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        window->Model().LastV = 1e21F; // every tick faults until the state is mended
        int boxesSeen = 0;
        bool windowDisabled = false;
        // The lambda holds references to locals of this test. They are still alive when it runs,
        // because XArg cannot reach 3 before the lambda has repaired the state.
        QTimer::singleShot(200, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    ++boxesSeen;
                    QCOMPARE(box->text(), QStringLiteral("Floating point overflow."));
                    QCOMPARE(box->icon(), QMessageBox::Critical);
                    QCOMPARE(box->windowTitle(), QCoreApplication::applicationName());
                    windowDisabled = !window->isEnabled();
                    // The repair comes before the click: once the box closes ticks resume, and a
                    // potential still at 1e21 would fault and open another box.
                    window->Model().LastV = -60;
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        QTRY_VERIFY(window->Counters().XArg >= 3.0);
        // With a 1 ms timer many ticks fall due within the 200 ms, so a single visible box shows
        // that they did not each open one.
        QCOMPARE(boxesSeen, 1);
        QVERIFY(windowDisabled);
        QVERIFY(window->isEnabled());
        QVERIFY(window->Timer1->Enabled());
    }

    void refusedTimerReportsAndStopMends() {
        TTimer::SetRefuseArmingForTesting(true);
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        // Refusal covers the first Start alone, so that the second one below can arm the timer.
        TTimer::SetRefuseArmingForTesting(false);
        QCOMPARE(reports.texts, QStringList{"Not enough timers available."});
        // Start stopped at the timer: the check box was not disabled, Stop is usable.
        QVERIFY(window->Timer1->Enabled());
        QVERIFY(window->CBFixedX->isEnabled());
        QVERIFY(window->BButStop->isEnabled());
        QTest::mouseClick(window->BButStop, Qt::LeftButton);
        ExpectIdle();
        // A complete second Start shows that Stop cleared everything the refused one left behind.
        QTest::mouseClick(window->BButStart, Qt::LeftButton);
        ExpectRunning();
    }

    void windowFitsTheScreen() {
        const QRect available = window->screen()->availableGeometry();
        // frameGeometry() includes any title bar and borders, so this asks for more room than the
        // 772 × 324 of the window's own area.
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside the screen")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
    }
};

// Supplies main(). The .moc include below is needed because a class with Q_OBJECT is defined in
// this .cpp file.
QTEST_MAIN(WindowTests)
#include "window_tests.moc"
