// The input-current slider: positions and values, the key table, the wheel, presses and drags
// on the track, focus, and what it draws.

#include "model/slider_scale.h"
#include "tests/support/offscreen.h"
#include "tests/support/paint_counter.h"
#include "widgets/value_slider.h"

#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// A parent that, like a dialog manager, moves the focus with the arrow keys that its children
// leave unhandled.
class NavigatingParent : public QWidget {
public:
    int shortcutsFired = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            focusNextPrevChild(false);
            return;
        case Qt::Key_Down:
        case Qt::Key_Right:
            focusNextPrevChild(true);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
};

// The slider as the program's window sets it up, in a window beside a button that can take the
// focus from it.
struct Form {
    NavigatingParent window;
    TValueSlider* slider = nullptr;
    QPushButton* button = nullptr;

    Form() {
        window.resize(300, 400);
        button = new QPushButton(QStringLiteral("Other"), &window);
        button->setGeometry(150, 20, 80, 25);
        slider = new TValueSlider(&window);
        slider->setGeometry(20, 50, 105, 289);
        slider->SetSignalSettings(rsn::CurrentSliderScale());
        slider->SetValueFormatDecimals(1);
        slider->SetValueUnit(QStringLiteral("pA"));
        slider->SetNames(QStringLiteral("Input Current"), QStringLiteral("SignalName2"));
        slider->SetScaleSteps(5, 5);
        slider->SetValue(10);
        QWidget::setTabOrder(button, slider);
        // Shortcuts of the window on keys of the slider's key table.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Home}) {
            auto* shortcut = new QShortcut(QKeySequence(key), &window);
            QObject::connect(shortcut, &QShortcut::activated, &window,
                             [this] { ++window.shortcutsFired; });
        }
    }

    // Shown, active, with the focus on the slider.
    bool ShowWithFocusOnSlider() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return false;
        }
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        slider->setFocus(Qt::OtherFocusReason);
        return slider->hasFocus();
    }

    // A point of the slider in the window's coordinates, for events that take Qt's own path
    // (mouse grab, focus on press).
    QPoint InWindow(QPoint inSlider) const { return slider->mapTo(&window, inSlider); }
    QWindow* Handle() const { return window.windowHandle(); }
};

void SendWheel(QWidget* widget, int delta) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

using rsn::test::PaintCounter;

enum class XAt { BandLeft, BandCentre, BandRight };
enum class YAt { BandTop, TrackTop, TrackMiddle, TrackBottom, BandBottom };

} // namespace

Q_DECLARE_METATYPE(XAt)
Q_DECLARE_METATYPE(YAt)

class SliderTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

    std::unique_ptr<Form> form;

private slots:
    void init() { form = std::make_unique<Form>(); }
    void cleanup() { form.reset(); }

    // The window builds the slider showing 10.0 pA at position 143, without an event, whether
    // the value comes before or after the scale.
    void designValueGivesPosition143WithoutEvent_data() {
        QTest::addColumn<bool>("valueFirst");
        QTest::newRow("scale, then value") << false;
        QTest::newRow("value, then scale") << true;
    }

    void designValueGivesPosition143WithoutEvent() {
        QFETCH(bool, valueFirst);
        TValueSlider slider;
        QSignalSpy spy(&slider, &TValueSlider::OnValueChange);
        if (valueFirst) {
            slider.SetValue(10);
        }
        slider.SetSignalSettings(rsn::CurrentSliderScale());
        slider.SetValueFormatDecimals(1);
        if (!valueFirst) {
            slider.SetValue(10);
        }
        QCOMPARE(slider.Digit(), 143);
        QCOMPARE(slider.ValueText(), QStringLiteral("10.0"));
        QCOMPARE(spy.count(), 0);
    }

    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("fires");

        QTest::newRow("Up") << int(Qt::Key_Up) << 143 << 144 << true;
        QTest::newRow("Right") << int(Qt::Key_Right) << 143 << 144 << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << 143 << 142 << true;
        QTest::newRow("Left") << int(Qt::Key_Left) << 143 << 142 << true;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 143 << 153 << true;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 143 << 133 << true;
        QTest::newRow("End") << int(Qt::Key_End) << 143 << 1000 << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << 143 << 0 << true;
        // Near the ends the step is cut short.
        QTest::newRow("PageUp near top") << int(Qt::Key_PageUp) << 995 << 1000 << true;
        QTest::newRow("PageDown near bottom") << int(Qt::Key_PageDown) << 4 << 0 << true;
        QTest::newRow("Up one below top") << int(Qt::Key_Up) << 999 << 1000 << true;
        QTest::newRow("Down one above bottom") << int(Qt::Key_Down) << 1 << 0 << true;
        // At the ends nothing moves and nothing fires.
        QTest::newRow("Up at top") << int(Qt::Key_Up) << 1000 << 1000 << false;
        QTest::newRow("Right at top") << int(Qt::Key_Right) << 1000 << 1000 << false;
        QTest::newRow("PageUp at top") << int(Qt::Key_PageUp) << 1000 << 1000 << false;
        QTest::newRow("End at top") << int(Qt::Key_End) << 1000 << 1000 << false;
        QTest::newRow("Down at bottom") << int(Qt::Key_Down) << 0 << 0 << false;
        QTest::newRow("Left at bottom") << int(Qt::Key_Left) << 0 << 0 << false;
        QTest::newRow("PageDown at bottom") << int(Qt::Key_PageDown) << 0 << 0 << false;
        QTest::newRow("Home at bottom") << int(Qt::Key_Home) << 0 << 0 << false;
        // Keys outside the table leave the slider alone.
        QTest::newRow("Space") << int(Qt::Key_Space) << 143 << 143 << false;
        QTest::newRow("Plus") << int(Qt::Key_Plus) << 143 << 143 << false;
    }

    void keyTable() {
        QFETCH(int, key);
        QFETCH(int, start);
        QFETCH(int, expected);
        QFETCH(bool, fires);
        QVERIFY(form->ShowWithFocusOnSlider());
        TValueSlider* slider = form->slider;
        slider->ApplyUserPosition(start);
        QCOMPARE(slider->Digit(), start);

        // What the handler sees when it runs: Value must already be the new one.
        QList<float> valuesSeen;
        QList<TValueSlider*> senders;
        connect(slider, &TValueSlider::OnValueChange, this, [&](TValueSlider* Sender) {
            senders << Sender;
            valuesSeen << slider->Value();
        });
        QTest::keyClick(slider, Qt::Key(key));

        QCOMPARE(slider->Digit(), expected);
        QCOMPARE(slider->Value(), rsn::CurrentSliderScale().ValueAt(expected));
        QCOMPARE(senders.count(), fires ? 1 : 0);
        if (fires) {
            QCOMPARE(senders.first(), slider);
            QCOMPARE(valuesSeen.first(), rsn::CurrentSliderScale().ValueAt(expected));
        }
        QCOMPARE(form->window.shortcutsFired, 0);
    }

    // Value and the value box along the track; values given to two decimals where they are
    // not exact.
    void valueAndValueBox_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QString>("text");

        QTest::newRow("bottom") << 0 << double(9.99999997475242708e-07F) << 0.0 << "0.0";
        QTest::newRow("142") << 142 << 9.94 << 0.005 << "9.9";
        QTest::newRow("143") << 143 << 10.01 << 0.005 << "10.0";
        QTest::newRow("144") << 144 << 10.08 << 0.005 << "10.1";
        QTest::newRow("top") << 1000 << 70.0 << 0.0 << "70.0";
        // 575 lands exactly on 40.25: the format rounds the tie away from zero.
        QTest::newRow("575 tie") << 575 << 40.25 << 0.0 << "40.3";
    }

    void valueAndValueBox() {
        QFETCH(int, position);
        QFETCH(double, value);
        QFETCH(double, tolerance);
        QFETCH(QString, text);
        form->slider->ApplyUserPosition(position);
        QCOMPARE(form->slider->Digit(), position);
        const float actual = form->slider->Value();
        QCOMPARE(actual, rsn::CurrentSliderScale().ValueAt(position));
        if (tolerance == 0) {
            QCOMPARE(double(actual), value);
        } else {
            QVERIFY2(std::fabs(double(actual) - value) <= tolerance,
                     qPrintable(QString::number(double(actual), 'g', 9)));
        }
        QCOMPARE(form->slider->ValueText(), text);
    }

    void setValueClampsAndRoundsWithoutEvent_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("expected");

        QTest::newRow("10") << 10.0F << 143;
        QTest::newRow("70") << 70.0F << 1000;
        QTest::newRow("above the range") << 100.0F << 1000;
        QTest::newRow("lowest") << 1e-6F << 0;
        QTest::newRow("zero, below the range") << 0.0F << 0;
        QTest::newRow("negative") << -5.0F << 0;
        QTest::newRow("value at 144") << rsn::CurrentSliderScale().ValueAt(144) << 144;
    }

    void setValueClampsAndRoundsWithoutEvent() {
        QFETCH(float, value);
        QFETCH(int, expected);
        form->slider->ApplyUserPosition(500);
        QSignalSpy spy(form->slider, &TValueSlider::OnValueChange);
        form->slider->SetValue(value);
        QCOMPARE(form->slider->Digit(), expected);
        QCOMPARE(form->slider->Value(), rsn::CurrentSliderScale().ValueAt(expected));
        QCOMPARE(spy.count(), 0);
    }

    // Ties to even, on a scale where halves come out exactly: 2 positions per unit.
    void setValueRoundsHalfToEven_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("0.5 to 0") << 0.25F << 0;
        QTest::newRow("1.5 to 2") << 0.75F << 2;
        QTest::newRow("2.5 to 2") << 1.25F << 2;
        QTest::newRow("3.5 to 4") << 1.75F << 4;
    }

    void setValueRoundsHalfToEven() {
        QFETCH(float, value);
        QFETCH(int, expected);
        form->slider->SetSignalSettings(rsn::SliderScale{0.0F, 4.0F, 0, 8});
        form->slider->ApplyUserPosition(7);
        form->slider->SetValue(value);
        QCOMPARE(form->slider->Digit(), expected);
    }

    void invalidSettingsAreRefused_data() {
        QTest::addColumn<float>("valueFrom");
        QTest::addColumn<float>("valueTo");
        QTest::addColumn<int>("digitalFrom");
        QTest::addColumn<int>("digitalTo");
        QTest::newRow("empty value range") << 5.0F << 5.0F << 0 << 1000;
        QTest::newRow("reversed value range") << 70.0F << 0.0F << 0 << 1000;
        QTest::newRow("empty positions") << 0.0F << 70.0F << 10 << 10;
        QTest::newRow("reversed positions") << 0.0F << 70.0F << 1000 << 0;
        QTest::newRow("span beyond float") << -3e38F << 3e38F << 0 << 1000;
        QTest::newRow("not a number") << std::nanf("") << 70.0F << 0 << 1000;
    }

    void invalidSettingsAreRefused() {
        QFETCH(float, valueFrom);
        QFETCH(float, valueTo);
        QFETCH(int, digitalFrom);
        QFETCH(int, digitalTo);
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            form->slider->SetSignalSettings({valueFrom, valueTo, digitalFrom, digitalTo}));
        // The slider is left as it was.
        QCOMPARE(form->slider->Digit(), 143);
        QCOMPARE(form->slider->SignalSettings().valueTo, 70.0F);
    }

    // Start-up: the first step from 143 up gives 10.08, down 9.94.
    void firstStepFromStartUp_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("Up") << int(Qt::Key_Up) << 144 << 10.08 << "10.1";
        QTest::newRow("Down") << int(Qt::Key_Down) << 142 << 9.94 << "9.9";
    }

    void firstStepFromStartUp() {
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(double, value);
        QFETCH(QString, text);
        QVERIFY(form->ShowWithFocusOnSlider());
        QSignalSpy spy(form->slider, &TValueSlider::OnValueChange);
        QTest::keyClick(form->slider, Qt::Key(key));
        QCOMPARE(form->slider->Digit(), expected);
        QVERIFY(std::fabs(double(form->slider->Value()) - value) < 0.005);
        QCOMPARE(form->slider->ValueText(), text);
        QCOMPARE(spy.count(), 1);
    }

    void wheel_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("events");

        QTest::newRow("one notch away") << QList<int>{120} << true << 143 << 144 << 1;
        QTest::newRow("one notch towards") << QList<int>{-120} << true << 143 << 142 << 1;
        QTest::newRow("two notches at once") << QList<int>{240} << true << 143 << 145 << 1;
        QTest::newRow("half notches add up") << QList<int>{60, 60} << true << 143 << 144 << 1;
        QTest::newRow("half notch back and forth")
            << QList<int>{60, -60, 60} << true << 143 << 143 << 0;
        QTest::newRow("away at top") << QList<int>{120} << true << 1000 << 1000 << 0;
        QTest::newRow("towards at bottom") << QList<int>{-120} << true << 0 << 0 << 0;
        QTest::newRow("without focus") << QList<int>{120} << false << 143 << 143 << 0;
    }

    void wheel() {
        QFETCH(QList<int>, deltas);
        QFETCH(bool, focused);
        QFETCH(int, start);
        QFETCH(int, expected);
        QFETCH(int, events);
        QVERIFY(form->ShowWithFocusOnSlider());
        if (!focused) {
            form->button->setFocus();
            QVERIFY(!form->slider->hasFocus());
        }
        form->slider->ApplyUserPosition(start);
        QSignalSpy spy(form->slider, &TValueSlider::OnValueChange);
        for (const int delta : deltas) {
            SendWheel(form->slider, delta);
        }
        QCOMPARE(form->slider->Digit(), expected);
        QCOMPARE(spy.count(), events);
    }

    // The band where a left press counts as on the track.
    void pressBandIsKnobWideAndReachesBeyondTheEnds() {
        const QRect band = form->slider->KnobBand();
        const QRect track = form->slider->TrackRect();
        const QRect knob = form->slider->KnobRect();
        QCOMPARE(band.width(), knob.width());
        QCOMPARE(band.left(), knob.left());
        QCOMPARE(band.top(), track.top() - knob.height() / 2);
        QCOMPARE(band.bottom(), track.bottom() + knob.height() / 2);
        QVERIFY(form->slider->rect().contains(band));
        QVERIFY(!band.intersects(form->slider->ValueBoxRect()));
    }

    // At the default size the track runs from row 40 (position 1000) to row 240 (position 0):
    // a row is 5 positions.
    void pressOnTheTrack_data() {
        QTest::addColumn<XAt>("xAt");
        QTest::addColumn<int>("dx");
        QTest::addColumn<YAt>("yAt");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("atHeight"); // the position for the press's height
        QTest::addColumn<bool>("jumps");   // from 143 to atHeight

        QTest::newRow("track top") << XAt::BandCentre << 0 << YAt::TrackTop << 0 << 1000 << true;
        QTest::newRow("track bottom") << XAt::BandCentre << 0 << YAt::TrackBottom << 0 << 0 << true;
        QTest::newRow("middle") << XAt::BandCentre << 0 << YAt::TrackMiddle << 0 << 500 << true;
        QTest::newRow("near the top") << XAt::BandCentre << 0 << YAt::TrackTop << 7 << 965 << true;
        QTest::newRow("near the bottom")
            << XAt::BandCentre << 0 << YAt::TrackBottom << -29 << 145 << true;
        QTest::newRow("band's top edge")
            << XAt::BandCentre << 0 << YAt::BandTop << 0 << 1000 << true;
        QTest::newRow("band's bottom edge")
            << XAt::BandCentre << 0 << YAt::BandBottom << 0 << 0 << true;
        QTest::newRow("band's left edge")
            << XAt::BandLeft << 0 << YAt::TrackMiddle << 0 << 500 << true;
        QTest::newRow("band's right edge")
            << XAt::BandRight << 0 << YAt::TrackMiddle << 0 << 500 << true;
        QTest::newRow("left of the band")
            << XAt::BandLeft << -1 << YAt::TrackMiddle << 0 << 500 << false;
        QTest::newRow("right of the band")
            << XAt::BandRight << 1 << YAt::TrackMiddle << 0 << 500 << false;
        QTest::newRow("above the band")
            << XAt::BandCentre << 0 << YAt::BandTop << -1 << 1000 << false;
        QTest::newRow("below the band")
            << XAt::BandCentre << 0 << YAt::BandBottom << 1 << 0 << false;
        QTest::newRow("on the scale")
            << XAt::BandLeft << -12 << YAt::TrackTop << 0 << 1000 << false;
    }

    void pressOnTheTrack() {
        QFETCH(XAt, xAt);
        QFETCH(int, dx);
        QFETCH(YAt, yAt);
        QFETCH(int, dy);
        QFETCH(int, atHeight);
        QFETCH(bool, jumps);
        QVERIFY(form->ShowWithFocusOnSlider());
        TValueSlider* slider = form->slider;
        const QRect band = slider->KnobBand();
        const QRect track = slider->TrackRect();
        QCOMPARE(track, QRect(50, 40, 5, 201));
        const int x = dx + (xAt == XAt::BandLeft    ? band.left()
                            : xAt == XAt::BandRight ? band.right()
                                                    : band.center().x());
        const int y = dy + (yAt == YAt::BandTop       ? band.top()
                            : yAt == YAt::TrackTop    ? track.top()
                            : yAt == YAt::TrackMiddle ? (track.top() + track.bottom()) / 2
                            : yAt == YAt::TrackBottom ? track.bottom()
                                                      : band.bottom());
        QCOMPARE(slider->PositionAtHeight(y), atHeight);

        const int start = 143;
        QSignalSpy spy(slider, &TValueSlider::OnValueChange);
        QTest::mousePress(form->Handle(), Qt::LeftButton, {}, form->InWindow({x, y}));
        QCOMPARE(slider->Digit(), jumps ? atHeight : start);
        QCOMPARE(spy.count(), jumps ? 1 : 0);
        QTest::mouseRelease(form->Handle(), Qt::LeftButton, {}, form->InWindow({x, y}));
        QCOMPARE(spy.count(), jumps ? 1 : 0);
    }

    // The ends of the track are the ends of the range; beyond them the height is clamped.
    void positionAtHeight_data() {
        QTest::addColumn<YAt>("yAt");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("expected");
        QTest::newRow("top") << YAt::TrackTop << 0 << 1000;
        QTest::newRow("far above") << YAt::TrackTop << -500 << 1000;
        QTest::newRow("bottom") << YAt::TrackBottom << 0 << 0;
        QTest::newRow("far below") << YAt::TrackBottom << 500 << 0;
    }

    void positionAtHeight() {
        QFETCH(YAt, yAt);
        QFETCH(int, dy);
        QFETCH(int, expected);
        const QRect track = form->slider->TrackRect();
        const int y = dy + (yAt == YAt::TrackTop ? track.top() : track.bottom());
        QCOMPARE(form->slider->PositionAtHeight(y), expected);
    }

    // The geometry follows the size and the unit, also while the slider is hidden (the parts are
    // laid out once, not on every paint).
    void geometryFollowsSizeAndUnit() {
        TValueSlider* slider = form->slider;
        QVERIFY(!slider->isVisible());
        QCOMPARE(slider->TrackRect(), QRect(50, 40, 5, 201));
        QCOMPARE(slider->KnobRect(), QRect(42, 206, 21, 11));
        slider->resize(150, 400);
        QCOMPARE(slider->TrackRect(), QRect(73, 40, 5, 312));
        QCOMPARE(slider->KnobRect(), QRect(65, 302, 21, 11));
        QCOMPARE(slider->PositionAtHeight(40), 1000);
        QCOMPARE(slider->PositionAtHeight(351), 0);
        // Without a unit the box alone is centred.
        slider->SetValueUnit(QString());
        QCOMPARE(slider->ValueBoxRect(), QRect(46, 7, 58, 22));
        slider->resize(105, 289);
        QCOMPARE(slider->ValueBoxRect(), QRect(23, 7, 58, 22));
        QCOMPARE(slider->TrackRect(), QRect(50, 40, 5, 201));
    }

    // A drag follows the pointer outside the slider, over other controls, until the release.
    void dragFollowsThePointer_data() {
        QTest::addColumn<QPoint>("target"); // in the window
        QTest::addColumn<int>("expected");
        QTest::addColumn<float>("value");
        // The slider is at (20, 50) in the window, 105 x 289; the button at (150, 20).
        QTest::newRow("above the slider, over the button") << QPoint(180, 30) << 1000 << 70.0F;
        QTest::newRow("above the window") << QPoint(60, -40) << 1000 << 70.0F;
        QTest::newRow("below the slider")
            << QPoint(200, 380) << 0 << rsn::CurrentSliderScale().valueFrom;
    }

    void dragFollowsThePointer() {
        QFETCH(QPoint, target);
        QFETCH(int, expected);
        QFETCH(float, value);
        QVERIFY(form->ShowWithFocusOnSlider());
        TValueSlider* slider = form->slider;
        QVERIFY(!slider->geometry().contains(target));
        const QRect track = slider->TrackRect();
        const QPoint middle(track.center().x(), (track.top() + track.bottom()) / 2);

        QSignalSpy spy(slider, &TValueSlider::OnValueChange);
        QTest::mousePress(form->Handle(), Qt::LeftButton, {}, form->InWindow(middle));
        QCOMPARE(slider->Digit(), 500);
        QTest::mouseMove(form->Handle(), form->InWindow(middle + QPoint(0, -10)));
        QCOMPARE(slider->Digit(), 550); // 10 rows of 5 positions up
        QTest::mouseMove(form->Handle(), target);
        QCOMPARE(slider->Digit(), expected);
        QCOMPARE(slider->Value(), value);
        QCOMPARE(spy.count(), 3);
        // Moving further beyond the end changes nothing and fires nothing.
        QTest::mouseMove(form->Handle(), target + QPoint(3, expected == 0 ? 5 : -5));
        QCOMPARE(spy.count(), 3);

        // After the release the pointer no longer moves the knob.
        QTest::mouseRelease(form->Handle(), Qt::LeftButton, {}, target);
        QTest::mousePress(form->Handle(), Qt::LeftButton, {}, form->InWindow({2, 2}));
        QTest::mouseMove(form->Handle(), form->InWindow(middle));
        QTest::mouseRelease(form->Handle(), Qt::LeftButton, {}, form->InWindow(middle));
        QCOMPARE(slider->Digit(), expected);
        QCOMPARE(spy.count(), 3);
    }

    // Any mouse button gives the slider the focus; only the left one moves the knob.
    void mousePressGivesFocus_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("onTrack");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left on the track") << Qt::LeftButton << true << true;
        QTest::newRow("left on the value box") << Qt::LeftButton << false << false;
        QTest::newRow("right on the track") << Qt::RightButton << true << false;
        QTest::newRow("middle on the track") << Qt::MiddleButton << true << false;
    }

    void mousePressGivesFocus() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, onTrack);
        QFETCH(bool, moves);
        QVERIFY(form->ShowWithFocusOnSlider());
        form->button->setFocus();
        QVERIFY(!form->slider->hasFocus());
        const QRect track = form->slider->TrackRect();
        const QPoint at = onTrack ? QPoint(track.center().x(), track.top() + 20)
                                  : form->slider->ValueBoxRect().center();
        QTest::mousePress(form->Handle(), button, {}, form->InWindow(at));
        QTest::mouseRelease(form->Handle(), button, {}, form->InWindow(at));
        QVERIFY(form->slider->hasFocus());
        QCOMPARE(form->slider->Digit() != 143, moves);
    }

    // The arrow keys stay with the slider, also at the ends where they change nothing, and the
    // window's shortcuts do not take the keys of the key table.
    void arrowKeysKeepTheFocus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("start");
        QTest::newRow("Up") << int(Qt::Key_Up) << 143;
        QTest::newRow("Down") << int(Qt::Key_Down) << 143;
        QTest::newRow("Left") << int(Qt::Key_Left) << 143;
        QTest::newRow("Right") << int(Qt::Key_Right) << 143;
        QTest::newRow("Up at top") << int(Qt::Key_Up) << 1000;
        QTest::newRow("Right at top") << int(Qt::Key_Right) << 1000;
        QTest::newRow("Down at bottom") << int(Qt::Key_Down) << 0;
        QTest::newRow("Left at bottom") << int(Qt::Key_Left) << 0;
        QTest::newRow("Home at bottom") << int(Qt::Key_Home) << 0;
    }

    void arrowKeysKeepTheFocus() {
        QFETCH(int, key);
        QFETCH(int, start);
        QVERIFY(form->ShowWithFocusOnSlider());
        form->slider->ApplyUserPosition(start);
        QTest::keyClick(form->slider, Qt::Key(key));
        QVERIFY(form->slider->hasFocus());
        QCOMPARE(form->window.shortcutsFired, 0);
    }

    // The fixture's parent really moves the focus with unhandled arrow keys.
    void navigatingParentMovesTheFocus() {
        QVERIFY(form->ShowWithFocusOnSlider());
        form->button->setFocus();
        QTest::keyClick(form->button, Qt::Key_Down);
        QVERIFY(form->slider->hasFocus());
    }

    void tabReachesTheSlider() {
        QVERIFY(form->ShowWithFocusOnSlider());
        form->button->setFocus();
        QTest::keyClick(form->button, Qt::Key_Tab);
        QVERIFY(form->slider->hasFocus());
    }

    // No repaint when the position stays; one when it changes.
    void repaintsOnlyOnChange() {
        QVERIFY(form->ShowWithFocusOnSlider());
        form->slider->ApplyUserPosition(1000);
        QCoreApplication::processEvents();
        PaintCounter counter;
        form->slider->installEventFilter(&counter);

        QTest::keyClick(form->slider, Qt::Key_Up);
        form->slider->ApplyUserPosition(1000);
        form->slider->SetValue(70);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        QTest::keyClick(form->slider, Qt::Key_Down);
        QTRY_VERIFY(counter.paints > 0);
    }

    // The pointer over the slider changes nothing of its look: moving it in and out repaints
    // nothing, whatever a style does for sliders under the pointer.
    void pointerOverTheSliderRepaintsNothing() {
        QVERIFY(form->ShowWithFocusOnSlider());
        QTest::mouseMove(form->Handle(), QPoint(280, 380)); // beside the slider
        QCoreApplication::processEvents();
        PaintCounter counter(form->slider);
        const QRect track = form->slider->TrackRect();
        QTest::mouseMove(form->Handle(), form->InWindow(track.center()));
        QTest::mouseMove(form->Handle(), form->InWindow(form->slider->ValueBoxRect().center()));
        QTest::mouseMove(form->Handle(), QPoint(280, 380));
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(form->slider->Digit(), 143);
    }

    // On this vertical slider Right is up and Left down in either layout direction.
    void leftAndRightInEitherLayoutDirection_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void leftAndRightInEitherLayoutDirection() {
        QFETCH(Qt::LayoutDirection, direction);
        QVERIFY(form->ShowWithFocusOnSlider());
        form->slider->setLayoutDirection(direction);
        QTest::keyClick(form->slider, Qt::Key_Right);
        QCOMPARE(form->slider->Digit(), 144);
        QTest::keyClick(form->slider, Qt::Key_Left);
        QTest::keyClick(form->slider, Qt::Key_Left);
        QCOMPARE(form->slider->Digit(), 142);
    }

    // Qt's slider signals: a drag presses, moves and releases the slider; a key triggers its
    // action; both change the value as the user's changes. A value set by the program changes
    // the value only.
    void qtSliderSignals() {
        QVERIFY(form->ShowWithFocusOnSlider());
        TValueSlider* slider = form->slider;
        QSignalSpy pressed(slider, &QAbstractSlider::sliderPressed);
        QSignalSpy moved(slider, &QAbstractSlider::sliderMoved);
        QSignalSpy released(slider, &QAbstractSlider::sliderReleased);
        QSignalSpy values(slider, &QAbstractSlider::valueChanged);
        QSignalSpy actions(slider, &QAbstractSlider::actionTriggered);
        QSignalSpy userChanges(slider, &TValueSlider::OnValueChange);
        auto ints = [](const QSignalSpy& spy) {
            QList<int> list;
            for (const QList<QVariant>& arguments : spy) {
                list << arguments.at(0).toInt();
            }
            return list;
        };

        // The track's middle row is position 500; ten rows up, 550.
        const QRect track = slider->TrackRect();
        const QPoint middle(track.center().x(), (track.top() + track.bottom()) / 2);
        const QPoint above = middle + QPoint(0, -10);
        QTest::mousePress(form->Handle(), Qt::LeftButton, {}, form->InWindow(middle));
        QCOMPARE(pressed.count(), 1);
        QVERIFY(slider->isSliderDown());
        QTest::mouseMove(form->Handle(), form->InWindow(above));
        QTest::mouseRelease(form->Handle(), Qt::LeftButton, {}, form->InWindow(above));
        QCOMPARE(released.count(), 1);
        QVERIFY(!slider->isSliderDown());
        QCOMPARE(ints(moved), (QList<int>{500, 550}));
        QCOMPARE(ints(values), (QList<int>{500, 550}));
        QCOMPARE(userChanges.count(), 2);

        values.clear();
        actions.clear();
        userChanges.clear();
        QTest::keyClick(slider, Qt::Key_PageUp);
        QTest::keyClick(slider, Qt::Key_Left);
        QTest::keyClick(slider, Qt::Key_Home);
        QTest::keyClick(slider, Qt::Key_Home); // at the end: the action, but no change
        QCOMPARE(
            ints(actions),
            (QList<int>{QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderSingleStepSub,
                        QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMinimum}));
        QCOMPARE(ints(values), (QList<int>{560, 559, 0}));
        QCOMPARE(userChanges.count(), 3);
        QCOMPARE(moved.count(), 2); // keys do not drag

        values.clear();
        actions.clear();
        userChanges.clear();
        slider->SetValue(70.0F);
        QCOMPARE(ints(values), (QList<int>{1000}));
        QCOMPARE(actions.count(), 0);
        QCOMPARE(userChanges.count(), 0);
    }

    // Rendering: the track green, the knob lime with the focus and green without, the value
    // lime on black.
    void rendering_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("knob");
        QTest::addColumn<int>("knobY"); // the knob's centre row: 40 at the top, 240 at the bottom
        QTest::newRow("143 focused") << 143 << true << true << QColor(0, 255, 0) << 211;
        QTest::newRow("143 unfocused") << 143 << false << true << QColor(0, 128, 0) << 211;
        QTest::newRow("top focused") << 1000 << true << true << QColor(0, 255, 0) << 40;
        QTest::newRow("bottom unfocused") << 0 << false << true << QColor(0, 128, 0) << 240;
        QTest::newRow("disabled") << 500 << false << false << QColor(192, 192, 192) << 140;
    }

    void rendering() {
        QFETCH(int, position);
        QFETCH(bool, focused);
        QFETCH(bool, enabled);
        QFETCH(QColor, knob);
        QFETCH(int, knobY);
        QVERIFY(form->ShowWithFocusOnSlider());
        TValueSlider* slider = form->slider;
        slider->ApplyUserPosition(position);
        if (!focused) {
            form->button->setFocus();
        }
        slider->setEnabled(enabled);
        QCOMPARE(slider->hasFocus(), focused);

        const QImage image = slider->grab().toImage();
        QCOMPARE(image.size(), QSize(105, 289));
        QCOMPARE(slider->sizeHint(), QSize(105, 289));

        // A pixel two rows above the knob's centre row is the knob's colour (the centre row
        // carries the black pointer line).
        const QRect track = slider->TrackRect();
        QCOMPARE(slider->KnobRect().center().y(), knobY);
        QCOMPARE(image.pixelColor(track.center().x(), knobY - 2), knob);
        QCOMPARE(image.pixelColor(track.center().x(), knobY), QColor(Qt::black));

        // The track, well away from the knob.
        const int trackY = position > 500 ? track.bottom() - 2 : track.top() + 2;
        QCOMPARE(image.pixelColor(track.center().x(), trackY),
                 enabled ? QColor(0, 128, 0) : QColor(128, 128, 128));

        // The value box: black, with lime text in it when enabled.
        const QRect box = slider->ValueBoxRect().adjusted(2, 2, -2, -2);
        QCOMPARE(image.pixelColor(box.topLeft()), QColor(Qt::black));
        int lime = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                lime += image.pixelColor(x, y) == QColor(0, 255, 0) ? 1 : 0;
            }
        }
        QCOMPARE(lime > 0, enabled);
    }

    // A value wider than the value box (a range that reaches -1200 pA) is drawn whole inside
    // it: the minus sign in the box, left of where 1200.0 begins.
    void wideValueStaysInItsBox() {
        TValueSlider* slider = form->slider;
        slider->SetSignalSettings(rsn::SliderScale{-1200, 1500, 0, 1000});
        const QRect box = slider->ValueBoxRect();
        // The leftmost column of the value's lime ink, checking that none falls outside the box.
        auto leftmostInk = [&](float value) {
            slider->SetValue(value);
            const QImage image = slider->grab().toImage();
            int left = image.width();
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.green() > 120 && c.red() < 90 && c.blue() < 90) {
                        left = std::min(left, x);
                        if (!box.contains(x, y)) {
                            return -1;
                        }
                    }
                }
            }
            return left;
        };
        const int positive = leftmostInk(1200);
        const int negative = leftmostInk(-1200);
        QCOMPARE(slider->ValueText(), QStringLiteral("-1200.0"));
        QVERIFY2(positive > box.left() && positive < box.right(),
                 qPrintable(QString::number(positive)));
        QVERIFY2(negative > box.left() && negative < positive,
                 qPrintable(QStringLiteral("%1 (1200.0 at %2)").arg(negative).arg(positive)));
    }

    // The scales carry their labels and ticks in black on both sides of the track.
    void scalesOnBothSides() {
        const QImage image = form->slider->grab().toImage();
        const QRect track = form->slider->TrackRect();
        const QRect knob = form->slider->KnobRect();
        // A long tick level with the top of the track, just outside the knob's reach.
        QCOMPARE(image.pixelColor(knob.left() - 3, track.top()), QColor(Qt::black));
        QCOMPARE(image.pixelColor(knob.right() + 3, track.top()), QColor(Qt::black));
        // Between two ticks the face shows.
        QVERIFY(image.pixelColor(knob.left() - 3, track.top() + 4) != QColor(Qt::black));
        // Labels: dark pixels left and right of the ticks, level with the top.
        auto darkIn = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    if (image.pixelColor(x, y).lightness() < 100) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(darkIn(7, knob.left() - 14, track.top() - 4, track.top() + 4));
        QVERIFY(darkIn(knob.right() + 14, 97, track.top() - 4, track.top() + 4));
        QVERIFY(darkIn(7, knob.left() - 14, track.bottom() - 4, track.bottom() + 4));
    }
};

QTEST_MAIN(SliderTests)
#include "slider_tests.moc"
