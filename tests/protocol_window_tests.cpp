// The Protocol window on a session, and the pace, pause and single step of the chart's menu: a
// protocol built with the keyboard reaches the run's currents at the documented steps; a value a
// segment cannot take is refused with its reason and changes nothing; a protocol applied now acts
// on the run going on, one applied from the next Start waits for it; the ready-made protocols are
// valid; the window follows the session; the menu's entries and keys drive the session's pace,
// pause and single steps, and the window's controls follow them.
#include "model/protocol.h"
#include "record/segment_text.h"
#include "session/run_session.h"
#include "session/timer.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/protocol_window.h"
#include "ui/run_actions.h"
#include "ui/view_table.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

using rsn::Segment;

namespace {

// The current of every step of the runs it hears, by step.
struct CurrentLog : rsn::RunFollower {
    std::vector<float> currents; // [step - 1]
    void RunStarted(float, float, float) override { currents.clear(); }
    void Stepped(const rsn::RunSample& sample) override { currents.push_back(sample.I); }
};

// A session with its table of views, the Protocol window open and active; the test gives the
// ticks.
struct Fixture {
    RunSession session;
    QWidget host;
    QMenu menu;
    std::unique_ptr<Views> views;
    ProtocolWindow* window = nullptr;
    CurrentLog log;

    Fixture() : views(std::make_unique<Views>(session, &host, &menu)) {
        session.Timer()->SetOnTimer(nullptr);
        session.SetCurrent(0);
        session.Channel().Subscribe(&log);
        window = views->Find<ProtocolWindow>();
        views->Open(window);
    }
    ~Fixture() { session.Channel().Unsubscribe(&log); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            session.Tick();
        }
    }
    int Listed() const { return window->lstSegments->model()->rowCount(); }
    // The line the list shows for a row.
    QString Line(int row) const {
        return window->lstSegments->model()->index(row, 0).data().toString();
    }
    // A row chosen in the list, as a click or an arrow key chooses it.
    void Choose(int row) {
        window->lstSegments->setCurrentIndex(window->lstSegments->model()->index(row, 0));
    }
    int Chosen() const { return window->lstSegments->currentIndex().row(); }
    // A segment of a kind added through the window, chosen in the list.
    void Add(Segment::Kind kind) {
        window->cmbKind->setCurrentIndex(window->cmbKind->findData(int(kind)));
        window->btnAdd->click();
    }
    // Types into a field of the chosen segment and presses Return.
    void Enter(const char* field, const QString& text) {
        FieldBox* box = window->FieldOf(field);
        box->Editor()->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

// A segment from its record, as a run file writes it.
Segment FromRecord(const std::string& record) {
    std::vector<std::string_view> fields;
    for (size_t from = 0; from <= record.size();) {
        const size_t comma = std::min(record.find(',', from), record.size());
        fields.emplace_back(record.data() + from, comma - from);
        from = comma + 1;
    }
    const rsn::SegmentReading reading = rsn::ReadSegmentRecord(fields);
    if (!reading.segment) {
        qFatal("%s: %s", record.c_str(), reading.reason.c_str());
    }
    return *reading.segment;
}

// The rows of the chosen segment's form that show, as "Label: text", top to bottom.
QStringList ShownFields(const ProtocolWindow& window) {
    QList<FieldBox*> shown;
    for (FieldBox* box : window.Fields()) {
        if (box->isVisibleTo(&window)) {
            shown << box;
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const FieldBox* a, const FieldBox* b) { return a->y() < b->y(); });
    QStringList rows;
    for (const FieldBox* box : shown) {
        rows << box->accessibleName() + QStringLiteral(": ") + box->Editor()->text();
    }
    return rows;
}

// The rows of `column` of the image where the pixel has `colour`.
QList<int> RowsOf(const QImage& image, int column, QRgb colour) {
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(column, y) == colour) {
            rows << y;
        }
    }
    return rows;
}

std::string Records(const rsn::Protocol& protocol) {
    std::string text;
    for (const Segment& segment : protocol.segments) {
        text += rsn::SegmentRecord(segment) + '\n';
    }
    return text;
}

} // namespace

class ProtocolWindowTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }

    // Ctrl+T opens the window from the table of views; with the keyboard alone a pre-pulse of
    // -1200 pA from 250 ms for 120 ms is built and applied: steps 251 to 370 (t = 250 to 369 ms)
    // carry it, the steps around them the holding current.
    void keyboardBuildsAPrePulseThatReachesTheRun() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        QTest::keyClick(f.window, Qt::Key_A, Qt::AltModifier); // Add, a pulse (the first kind)
        QTRY_COMPARE(f.Listed(), 1);
        // Tab from the Add button to the start field, through the other controls.
        f.window->btnAdd->setFocus();
        FieldBox* start = f.window->FieldOf("start");
        for (int tabs = 0; tabs < 12 && !start->hasFocus(); ++tabs) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(start->hasFocus());
        const QList<QString> typed = {QStringLiteral("250"), QStringLiteral("120 ms"),
                                      QStringLiteral("-1200")};
        for (const QString& text : typed) {
            QWidget* field = QApplication::focusWidget();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Tab); // leaving the field enters it
        }
        QVERIFY2(f.window->lblRefusal->text().isEmpty(), qPrintable(f.window->lblRefusal->text()));
        QTest::keyClick(f.window, Qt::Key_O, Qt::AltModifier); // Apply Now
        QTRY_COMPARE(f.session.NextProtocol().segments.size(), size_t(1));
        const Segment& pulse = f.session.ActiveProtocol().segments[0];
        QCOMPARE(rsn::SegmentRecord(pulse), std::string("pulse,250,120,-1200"));
        QVERIFY(f.window->lblStatus->text().contains(QStringLiteral("The list is applied")));

        f.session.Start();
        f.Ticks(400);
        f.session.Stop();
        QCOMPARE(f.log.currents.size(), size_t(400));
        for (size_t step = 1; step <= 400; ++step) {
            const float expected = step >= 251 && step <= 370 ? -1200.0F : 0.0F;
            QVERIFY2(f.log.currents[step - 1] == expected,
                     qPrintable(
                         QStringLiteral("step %1: %2 pA").arg(step).arg(f.log.currents[step - 1])));
        }
    }

    // A value a segment cannot take is refused in place with its reason: the segment, the list,
    // the session's protocol and the field's shown value stay as they were.
    void refusedValueChangesNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        using K = Segment::Kind;
        QTest::newRow("no duration") << int(K::Step) << QStringLiteral("duration") << "0"
                                     << "the duration must be at least 1 ms";
        QTest::newRow("start too late") << int(K::Step) << QStringLiteral("start") << "100000001"
                                        << "must lie within 100000000 ms";
        QTest::newRow("negative start") << int(K::Step) << QStringLiteral("start") << "-5"
                                        << "not a whole number";
        QTest::newRow("start beyond 32 bits")
            << int(K::Ramp) << QStringLiteral("start") << "4294967296"
            << "larger than 4294967295";
        QTest::newRow("words") << int(K::Step) << QStringLiteral("amplitude") << "lots"
                               << "not a number";
        QTest::newRow("infinite") << int(K::Ramp) << QStringLiteral("to") << "inf"
                                  << "every value must be a finite number";
        QTest::newRow("beyond a float") << int(K::Step) << QStringLiteral("amplitude") << "1e39"
                                        << "beyond the range of a float";
        QTest::newRow("pulse wider than the period")
            << int(K::Train) << QStringLiteral("width") << "101"
            << "a pulse's width must lie between 1 ms and the period";
        QTest::newRow("no pulses") << int(K::Train) << QStringLiteral("count") << "0"
                                   << "a train needs at least one pulse";
        QTest::newRow("frequency too high")
            << int(K::Sine) << QStringLiteral("frequency") << "1000.5"
            << "frequency must lie between 0 and 1000 Hz";
        QTest::newRow("a whole turn of phase") << int(K::Sine) << QStringLiteral("phase") << "360"
                                               << "phase must lie from 0 up to 360";
        QTest::newRow("negative deviation")
            << int(K::Noise) << QStringLiteral("standard deviation") << "-0.5"
            << "the noise's standard deviation must not be below 0 pA";
        QTest::newRow("seed beyond 64 bits")
            << int(K::Noise) << QStringLiteral("seed") << "18446744073709551616"
            << "larger than";
    }
    void refusedValueChangesNothing() {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        Fixture f;
        f.Add(Segment::Kind(kind));
        f.window->btnApplyNow->click();
        const std::string before = Records(f.window->Draft());
        const QString listed = f.Line(0);
        FieldBox* box = f.window->FieldOf(field.toStdString());
        QVERIFY(box->isVisibleTo(f.window));
        const QString shown = box->Typed();

        f.Enter(qPrintable(field), text);
        QVERIFY2(f.window->lblRefusal->text().contains(reason),
                 qPrintable(f.window->lblRefusal->text()));
        QVERIFY(f.window->lblRefusal->text().contains(text));
        QCOMPARE(Records(f.window->Draft()), before);
        QCOMPARE(Records(f.session.NextProtocol()), before);
        QCOMPARE(f.Line(0), listed);
        QCOMPARE(box->Typed(), shown);

        // A good value then goes through and clears the reason.
        f.Enter("start", QStringLiteral("7"));
        QVERIFY(f.window->lblRefusal->text().isEmpty());
        QCOMPARE(f.window->Draft().segments[0].start, 7U);
    }

    // A value reaches the segment as the float nearest the decimal typed (the compiler's reading
    // of the same literal), and the field shows it back as typed.
    void typedValueIsTheNearestFloat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        QTest::newRow("a tenth") << "0.1" << 0.1F;
        QTest::newRow("many digits") << "12.345678" << 12.345678F;
        QTest::newRow("exponent") << "-1e-7 pA" << -1e-7F;
        QTest::newRow("halfway, to even") << "16777217" << 16777216.0F;
    }
    void typedValueIsTheNearestFloat() {
        QFETCH(QString, text);
        QFETCH(float, expected);
        Fixture f;
        f.Add(Segment::Kind::Step);
        f.Enter("amplitude", text);
        QVERIFY2(f.window->lblRefusal->text().isEmpty(), qPrintable(f.window->lblRefusal->text()));
        const float amplitude = f.window->Draft().segments[0].amplitude;
        QCOMPARE(std::bit_cast<uint32_t>(amplitude), std::bit_cast<uint32_t>(expected));
    }

    // Applied from the next Start, a protocol leaves the run going on alone and acts from the
    // next run's first step; applied now, it acts from the next step, timed from the run's start.
    void applyNowOrFromTheNextStart() {
        Fixture f;
        f.session.Start();
        f.Ticks(10);
        f.Add(Segment::Kind::Step); // from 100 ms for 500 ms, 100 pA
        f.Enter("start", QStringLiteral("0"));
        f.Enter("amplitude", QStringLiteral("40"));
        QVERIFY(f.window->lblStatus->text().contains(QStringLiteral("not applied")));
        f.window->btnApplyNext->click();
        QVERIFY(f.session.ActiveProtocol().Empty());
        QCOMPARE(Records(f.session.NextProtocol()), std::string("pulse,0,500,40\n"));
        QVERIFY(f.window->lblStatus->text().contains(QStringLiteral("the next Start takes 1")));
        f.Ticks(5);
        QCOMPARE(f.log.currents.back(), 0.0F);
        f.session.Stop();
        f.session.Start();
        f.Ticks(1);
        QCOMPARE(f.log.currents.back(), 40.0F); // step 1, t = 0

        // The ramp from 100 ms, 0 to 150 pA over 2000 ms, applied now after 500 steps: step 501
        // (t = 500) takes 150 * 400 / 2000 = 30 pA.
        f.Ticks(499);
        f.window->cmbPreset->setCurrentIndex(2);
        f.window->btnLoadPreset->click();
        QCOMPARE(Records(f.window->Draft()), std::string("ramp,100,2000,0,150\n"));
        f.window->btnApplyNow->click();
        QCOMPARE(Records(f.session.ActiveProtocol()), std::string("ramp,100,2000,0,150\n"));
        f.Ticks(1);
        QCOMPARE(f.log.currents.size(), size_t(501));
        QCOMPARE(f.log.currents.back(), 30.0F);
        f.session.Stop();
    }

    // The window follows the session's protocol, whoever sets it; its drawing is described by
    // the holding current and the segments.
    void windowFollowsTheSessionsProtocol() {
        Fixture f;
        Segment pulse;
        pulse.kind = Segment::Kind::Step;
        pulse.start = 100;
        pulse.duration = 120;
        pulse.amplitude = -1200;
        Segment sine;
        sine.kind = Segment::Kind::Sine;
        sine.start = 300;
        sine.duration = 1000;
        sine.amplitude = 20;
        sine.frequency = 8;
        f.session.SetCurrent(5);
        f.session.SetProtocol(rsn::Protocol{{pulse, sine}}, false);
        QCOMPARE(f.Listed(), 2);
        QCOMPARE(Records(f.window->Draft()), Records(f.session.NextProtocol()));
        QTRY_VERIFY(f.window->plot->accessibleDescription().startsWith(
            QStringLiteral("Holding current 5 pA, then over 1300 ms: Pulse from 100 ms")));
        QVERIFY(f.window->plot->accessibleDescription().contains(QStringLiteral("-1200 pA")));
        QVERIFY(f.window->plot->accessibleDescription().contains(QStringLiteral("8 Hz")));
        QVERIFY(f.window->plot->Span() >= 1300);

        // Moving, duplicating and removing act on the chosen segment.
        f.Choose(0);
        f.window->btnMoveDown->click();
        QCOMPARE(f.window->Draft().segments[1].kind, Segment::Kind::Step);
        QCOMPARE(f.Chosen(), 1);
        QVERIFY(!f.window->btnMoveDown->isEnabled());
        f.window->btnDuplicate->click();
        QCOMPARE(f.window->Draft().segments.size(), size_t(3));
        QCOMPARE(rsn::SegmentRecord(f.window->Draft().segments[2]), "pulse,100,120,-1200");
        f.window->btnMoveUp->click();
        f.window->btnMoveUp->click();
        QCOMPARE(f.Chosen(), 0);
        QVERIFY(!f.window->btnMoveUp->isEnabled());
        f.window->btnRemove->click();
        f.window->btnRemove->click();
        QCOMPARE(Records(f.window->Draft()), std::string("pulse,100,120,-1200\n"));
        // Unapplied edits are the window's own until applied.
        QCOMPARE(f.session.NextProtocol().segments.size(), size_t(2));
    }

    // A segment of each kind as the list shows it, and its form: the rows its kind has, in the
    // order of its record, each with its value and unit. The lines are written out here as the
    // list has always worded them.
    void eachKindListedAndShownInItsForm_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("form");
        QTest::newRow("pulse") << "pulse,100,120,-1200"
                               << "Pulse from 100 ms for 120 ms: -1200 pA"
                               << QStringList{"Start in ms: 100 ms", "Duration in ms: 120 ms",
                                              "Amplitude in pA: -1200 pA"};
        QTest::newRow("train") << "train,100,10,100,5,200"
                               << "Pulse train from 100 ms: 5 pulses of 10 ms every 100 ms, 200 pA"
                               << QStringList{"Start in ms: 100 ms", "Pulse width in ms: 10 ms",
                                              "Period in ms: 100 ms", "Pulses: 5",
                                              "Amplitude in pA: 200 pA"};
        QTest::newRow("ramp") << "ramp,100,2000,0.1,-150"
                              << "Ramp from 100 ms for 2000 ms: 0.1 to -150 pA"
                              << QStringList{"Start in ms: 100 ms", "Duration in ms: 2000 ms",
                                             "From in pA: 0.1 pA", "To in pA: -150 pA"};
        QTest::newRow("sine") << "sine,300,1000,20,8,90"
                              << "Sine from 300 ms for 1000 ms: 20 pA at 8 Hz, phase 90°"
                              << QStringList{"Start in ms: 300 ms", "Duration in ms: 1000 ms",
                                             "Amplitude in pA: 20 pA", "Frequency in Hz: 8 Hz",
                                             "Phase in °: 90 °"};
        QTest::newRow("noise") << "noise,0,5,50,18446744073709551615"
                               << "Noise from 0 ms for 5 ms: SD 50 pA, seed 18446744073709551615"
                               << QStringList{"Start in ms: 0 ms", "Duration in ms: 5 ms",
                                              "Standard deviation in pA: 50 pA",
                                              "Seed: 18446744073709551615"};
    }
    void eachKindListedAndShownInItsForm() {
        QFETCH(QString, record);
        QFETCH(QString, line);
        QFETCH(QStringList, form);
        Fixture f;
        Segment pulse;
        pulse.kind = Segment::Kind::Step;
        pulse.duration = 10;
        f.session.SetProtocol(rsn::Protocol{{pulse, FromRecord(record.toStdString())}}, false);
        QCOMPARE(f.Line(1), line);
        f.Choose(1);
        QCOMPARE(ShownFields(*f.window), form);
        QCOMPARE(f.window->lblKind->text(), line.left(line.indexOf(QStringLiteral(" from "))));
        // Back to the pulse: its own rows and values, none of the other kind's.
        f.Choose(0);
        QCOMPARE(ShownFields(*f.window), QStringList({"Start in ms: 0 ms", "Duration in ms: 10 ms",
                                                      "Amplitude in pA: 0 pA"}));
    }

    // The drawing lies on its own scales: the holding current's level before and after the
    // pulse, the pulse's level during it, the rise at its end and the run's present time where
    // the axes put those values.
    void plotDrawsTheCurveOnItsScales() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window));
        f.session.SetCurrent(40);
        Segment pulse;
        pulse.kind = Segment::Kind::Step;
        pulse.start = 100;
        pulse.duration = 120;
        pulse.amplitude = -1200;
        f.session.SetProtocol(rsn::Protocol{{pulse}}, true);
        f.session.Start();
        f.Ticks(151); // steps 1..151: the run is at 150 ms
        ProtocolPlot* plot = f.window->plot;
        const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const ChartMapping map = plot->Mapping();
        const QRgb blue = qRgb(0, 0, 200);
        const QRgb red = qRgb(200, 0, 0);
        const int holdingRow = qRound(map.PixelY(40));
        const int pulseRow = qRound(map.PixelY(40 - 1200));
        for (const double t : {20.0, 80.0, 240.0}) {
            QCOMPARE(RowsOf(image, qRound(map.PixelX(t)), blue), QList<int>{holdingRow});
        }
        QCOMPARE(RowsOf(image, qRound(map.PixelX(130)), blue), QList<int>{pulseRow});
        // The end of the pulse: a column between the two levels, at 220 ms give or take a pixel.
        int rise = -1;
        for (int x = qRound(map.PixelX(200)); x < qRound(map.PixelX(240)) && rise < 0; ++x) {
            if (RowsOf(image, x, blue).size() > 2) {
                rise = x;
            }
        }
        QVERIFY(std::abs(rise - map.PixelX(220)) <= 1.5);
        // The run's time, marked within a refresh period of the step.
        const auto drawn = [plot] {
            return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QTRY_VERIFY(!RowsOf(drawn(), qRound(map.PixelX(150)), red).isEmpty());
        QVERIFY(RowsOf(drawn(), qRound(map.PixelX(100)), red).isEmpty());
        f.session.Stop();
    }

    // Every ready-made protocol is one the session takes, and the two named after their shape
    // have it: five pulses of 500 ms every 1000 ms, rising; -1200 pA for 120 ms, then 0.
    void presetsAreValidProtocols() {
        Fixture f;
        const auto& presets = ProtocolPresets();
        QCOMPARE(f.window->cmbPreset->count(), qsizetype(presets.size()));
        QVERIFY(presets.size() >= 5);
        for (size_t i = 0; i < presets.size(); ++i) {
            const rsn::Protocol& protocol = presets[i].protocol;
            QVERIFY(!protocol.Empty());
            for (const Segment& segment : protocol.segments) {
                const auto refusal = rsn::Refusal(segment);
                QVERIFY2(!refusal, refusal ? refusal->c_str() : "");
            }
            f.window->cmbPreset->setCurrentIndex(int(i));
            f.window->btnLoadPreset->click();
            QCOMPARE(Records(f.window->Draft()), Records(protocol));
            f.window->btnApplyNow->click();
            QCOMPARE(Records(f.session.ActiveProtocol()), Records(protocol));
        }
        const rsn::Protocol& steps = presets[0].protocol;
        QCOMPARE(steps.segments.size(), size_t(5));
        for (size_t i = 0; i < 5; ++i) {
            const Segment& pulse = steps.segments[i];
            QCOMPARE(pulse.kind, Segment::Kind::Step);
            QCOMPARE(pulse.duration, 500U);
            if (i > 0) {
                QCOMPARE(pulse.start - steps.segments[i - 1].start, 1000U);
                QVERIFY(pulse.amplitude > steps.segments[i - 1].amplitude);
            }
        }
        bool prePulse = false;
        for (const ProtocolPreset& preset : presets) {
            prePulse =
                prePulse || Records(preset.protocol).find(",120,-1200\n") != std::string::npos;
        }
        QVERIFY(prePulse);
    }

    // Pause, Single Step and Speed in the chart's menu, and their keys, drive the session; the
    // menu and the Protocol window follow it; Start and Stop keep their meaning (a paused run is
    // running).
    void paceMenuDrivesTheSession() {
        QSettings().clear();
        TfrmRSNeuron main;
        main.Timer1->SetOnTimer(nullptr); // the test gives the ticks
        RunSession& session = main.Session();
        RunActions& actions = *main.runActions;
        auto* window = main.views->Find<ProtocolWindow>();
        QVERIFY(main.chartMenu->actions().contains(actions.actPause));
        QVERIFY(main.chartMenu->actions().contains(actions.actSingleStep));
        QVERIFY(main.chartMenu->actions().contains(actions.menuSpeed->menuAction()));
        QVERIFY(!actions.actPause->isEnabled());
        QVERIFY(!window->btnPause->isEnabled());

        // Single Step without a run begins one, paused, with one step.
        actions.actSingleStep->trigger();
        QVERIFY(session.Running() && session.Paused());
        QCOMPARE(session.Steps(), 1U);
        QVERIFY(actions.actPause->isEnabled() && actions.actPause->isChecked());
        QVERIFY(window->btnPause->isChecked());
        QVERIFY(!main.BButStart->isEnabled() && main.BButStop->isEnabled());
        session.Tick();
        QCOMPARE(session.Steps(), 1U);

        // Released, it goes on at the chosen pace: x5 takes five steps a tick, x0.5 one step in
        // two ticks.
        actions.actPause->trigger();
        QVERIFY(!session.Paused() && !window->btnPause->isChecked());
        const QList<QAction*> paces = actions.menuSpeed->actions();
        QCOMPARE(paces.size(), qsizetype(std::size(RunSession::kPaces)));
        paces[5]->trigger(); // x5
        QCOMPARE(session.PaceTenths(), 50);
        QCOMPARE(window->cmbPace->currentData().toInt(), 50);
        session.Tick();
        session.Tick();
        QCOMPARE(session.Steps(), 11U);
        paces[2]->trigger(); // x0.5
        QVERIFY(paces[2]->isChecked() && !paces[5]->isChecked());
        session.Tick();
        session.Tick();
        QCOMPARE(session.Steps(), 12U);

        // The window's pace chooser, from the keyboard, and the menu follows.
        window->cmbPace->setFocus();
        QTest::keyClick(window->cmbPace, Qt::Key_Down);
        QCOMPARE(session.PaceTenths(), 10);
        QVERIFY(paces[3]->isChecked());

        // The keys: Ctrl+Space pauses, Ctrl+. steps once.
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(session.Paused());
        QTest::keyClick(&main, Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(session.Steps(), 13U);
        window->btnStep->click();
        QCOMPARE(session.Steps(), 14U);
        QTest::keyClick(&main, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!session.Paused());

        // Stop ends the run and the pause with it.
        window->btnPause->click();
        QVERIFY(session.Paused());
        main.BButStop->click();
        QVERIFY(!session.Running() && !session.Paused());
        QVERIFY(!actions.actPause->isEnabled() && !actions.actPause->isChecked());
        QVERIFY(main.BButStart->isEnabled());
    }

    // Every control of the window has a name for assistive technology, and Tab reaches each
    // one that can be used.
    void everyControlIsNamedAndReachedByTab() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        f.Add(Segment::Kind::Train);
        f.session.Start(); // Pause is usable while a run goes on
        f.Choose(0);
        QList<QWidget*> controls;
        for (QWidget* widget : f.window->findChildren<QWidget*>()) {
            if (widget->isVisibleTo(f.window) && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) != 0 &&
                (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                 qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QListView*>(widget))) {
                controls << widget;
            }
        }
        QVERIFY(controls.size() >= 14);
        for (QWidget* control : controls) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     control->metaObject()->className());
        }
        f.window->cmbPreset->setFocus();
        QSet<QWidget*> reached;
        for (int tabs = 0; tabs < 60; ++tabs) {
            for (QWidget* control : controls) {
                if (control->hasFocus()) {
                    reached << control;
                }
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* control : controls) {
            QVERIFY2(reached.contains(control),
                     qPrintable(
                         QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name)));
        }
        QVERIFY(!f.window->plot->accessibleDescription().isEmpty());
        f.session.Stop();
    }
};

QTEST_MAIN(ProtocolWindowTests)
#include "protocol_window_tests.moc"
