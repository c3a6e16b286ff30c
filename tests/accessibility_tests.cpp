// What assistive technology meets in the window: the slider as a slider with its value, range and
// step, set through its value interface as a key press sets it; the chart named, with a
// description that follows the run at most a few times a second; the chart's menu named; the
// Protocol window's fields named with their units, its drawing described and a refusal's reason
// readable as text.

#include "model/slider_scale.h"
#include "session/timer.h"
#include "ui/chart_narration.h"
#include "ui/main_window.h"
#include "ui/protocol_window.h"
#include "ui/view_table.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class AccessibilityTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmRSNeuron> window;

    QAccessibleInterface* Slider() const {
        return QAccessible::queryAccessibleInterface(window->slidCurrentIn);
    }

private slots:
    // The events sent to assistive technology need its bridge; the end-to-end accessibility
    // test listens to them on the real bus.
    void init() { window = std::make_unique<TfrmRSNeuron>(); }
    void cleanup() { window.reset(); }

    // One control with the value box inside it: no separate text for the box.
    void sliderIsASliderWithItsValueInPicoamps() {
        QAccessibleInterface* slider = Slider();
        QVERIFY(slider != nullptr);
        QCOMPARE(slider->role(), QAccessible::Slider);
        QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Input Current"));
        QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("10.0 pA"));
        QCOMPARE(slider->text(QAccessible::Description), QStringLiteral("10.0 pA"));
        QCOMPARE(slider->childCount(), 0);
        QAccessibleValueInterface* value = slider->valueInterface();
        QVERIFY(value != nullptr);
        const rsn::SliderScale scale = rsn::CurrentSliderScale();
        QCOMPARE(value->minimumValue().toDouble(), double(scale.valueFrom));
        QCOMPARE(value->maximumValue().toDouble(), 70.0);
        QCOMPARE(value->minimumStepSize().toDouble(), double(0.07F));
        QCOMPARE(value->currentValue().toDouble(), double(scale.ValueAt(143)));
    }

    // A value set through the value interface lands where a key press to that position lands:
    // the same position, the same OnValueChange, the same simulated current.
    void settingTheValueActsAsTheUser_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes"); // OnValueChange
        QTest::newRow("63") << 63.0 << 900 << "63.0 pA" << 1;
        QTest::newRow("between 143 and 144, nearer 144") << 10.05 << 144 << "10.1 pA" << 1;
        QTest::newRow("above the range") << 500.0 << 1000 << "70.0 pA" << 1;
        QTest::newRow("below the range") << -3.0 << 0 << "0.0 pA" << 1;
        QTest::newRow("beyond the floats") << 1e300 << 1000 << "70.0 pA" << 1;
        QTest::newRow("minus infinity") << -qInf() << 0 << "0.0 pA" << 1;
        QTest::newRow("the value it has")
            << double(rsn::CurrentSliderScale().ValueAt(143)) << 143 << "10.0 pA" << 0;
        QTest::newRow("not a number") << qQNaN() << 143 << "10.0 pA" << 0;
    }

    void settingTheValueActsAsTheUser() {
        QFETCH(double, value);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(int, changes);
        TValueSlider* slider = window->slidCurrentIn;
        QSignalSpy spy(slider, &TValueSlider::OnValueChange);
        Slider()->valueInterface()->setCurrentValue(value);
        QCOMPARE(slider->Digit(), position);
        QCOMPARE(spy.count(), changes);
        QCOMPARE(window->Model().I_, rsn::CurrentSliderScale().ValueAt(position));
        QCOMPARE(Slider()->text(QAccessible::Value), text);
        QCOMPARE(Slider()->text(QAccessible::Description), text);
        QCOMPARE(Slider()->valueInterface()->currentValue().toDouble(), double(slider->Value()));

        // The key press to the same position, on a fresh window, gives the same current.
        TfrmRSNeuron keyed;
        keyed.slidCurrentIn->ApplyUserPosition(position);
        QCOMPARE(keyed.Model().I_, window->Model().I_);
    }

    // The increase and decrease actions move one step as the arrow keys do.
    void actionsStepAsTheArrowKeys() {
        TValueSlider* slider = window->slidCurrentIn;
        QSignalSpy spy(slider, &TValueSlider::OnValueChange);
        QAccessibleActionInterface* actions = Slider()->actionInterface();
        QVERIFY(actions != nullptr);
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(slider->Digit(), 144);
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(slider->Digit(), 142);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(window->Model().I_, slider->Value());

        // A disabled slider takes no value.
        slider->setEnabled(false);
        Slider()->valueInterface()->setCurrentValue(63.0);
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(slider->Digit(), 142);
    }

    void chartAndMenuAreNamed() {
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(window->chartNeuron);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name),
                 QStringLiteral("Membrane potential and input current"));
        QCOMPARE(
            chart->text(QAccessible::Description),
            QStringLiteral("Input current 10.0 pA, membrane potential -60.0 mV, not running."));
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(window->chartMenu);
        QCOMPARE(menu->text(QAccessible::Name), QStringLiteral("Chart menu"));
    }

    void protocolWindowIsNamedAndDescribed() {
        auto* protocol = window->views->Find<ProtocolWindow>();
        QCOMPARE(QAccessible::queryAccessibleInterface(protocol)->text(QAccessible::Name),
                 QStringLiteral("Protocol window"));
        rsn::Segment prePulse;
        prePulse.kind = rsn::Segment::Kind::Step;
        prePulse.start = 100;
        prePulse.duration = 120;
        prePulse.amplitude = -1200;
        window->Session().SetProtocol(rsn::Protocol{{prePulse}}, false);
        QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(protocol->plot);
        QCOMPARE(plot->text(QAccessible::Name), QStringLiteral("Current over time"));
        const QString description = plot->text(QAccessible::Description);
        QVERIFY2(description.startsWith(QStringLiteral("Holding current ")) &&
                     description.endsWith(QStringLiteral(
                         ", then over 220 ms: Pulse from 100 ms for 120 ms: -1200 pA.")),
                 qPrintable(description));

        const struct {
            const char* field;
            const char* name;
        } named[] = {{"start", "Start in ms"},
                     {"duration", "Duration in ms"},
                     {"amplitude", "Amplitude in pA"}};
        for (const auto& field : named) {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(protocol->FieldOf(field.field));
            QCOMPARE(box->role(), QAccessible::SpinBox);
            QCOMPARE(box->text(QAccessible::Name), QString::fromLatin1(field.name));
            QVERIFY(!box->text(QAccessible::Description).isEmpty());
        }

        // A refused value: the reason is text beside the fields.
        FieldBox* duration = protocol->FieldOf("duration");
        duration->Editor()->setText(QStringLiteral("0"));
        QTest::keyClick(duration, Qt::Key_Return);
        QVERIFY(QAccessible::queryAccessibleInterface(protocol->lblRefusal)
                    ->text(QAccessible::Name)
                    .contains(QStringLiteral("the duration must be at least 1 ms")));
    }

    // A run of 400 ticks at 63 pA, delivered at once: the description stays until the interval
    // has passed, then shows the state at the end (firing at 5.3 Hz); moving the slider between
    // runs shows too.
    void descriptionFollowsTheRunWithoutAFlood() {
        QWidget* chart = window->chartNeuron;
        Slider()->valueInterface()->setCurrentValue(63.0);
        window->BButStart->click();
        window->Timer1->SetEnabled(false); // the test delivers the ticks
        QTRY_COMPARE_WITH_TIMEOUT(chart->accessibleDescription(),
                                  QStringLiteral("Input current 63.0 pA, membrane potential "
                                                 "-60.0 mV, resting."),
                                  2000);
        const QString resting = chart->accessibleDescription();
        for (int tick = 0; tick < 400; ++tick) {
            window->DeliverTick();
        }
        QCOMPARE(chart->accessibleDescription(), resting); // not per tick
        QTRY_VERIFY_WITH_TIMEOUT(
            chart->accessibleDescription().endsWith(QStringLiteral("firing at 5.3 Hz.")), 2000);
        QCOMPARE(window->RunSteps(), 400U);

        window->BButStop->click();
        window->slidCurrentIn->ApplyUserPosition(0);
        QTRY_VERIFY_WITH_TIMEOUT(
            chart->accessibleDescription().startsWith(QStringLiteral("Input current 0.0 pA")),
            2000);
        QVERIFY(chart->accessibleDescription().endsWith(QStringLiteral("not running.")));
    }
};

QTEST_MAIN(AccessibilityTests)
#include "accessibility_tests.moc"
