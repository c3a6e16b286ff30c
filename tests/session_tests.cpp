// The session that owns the run, without any window: start and stop, the current both ways,
// placing a state, playing a kept run to its end, and a fault of a tick.
#include "model/cell.h"
#include "model/errors.h"
#include "model/neuron.h"
#include "record/run_file.h"
#include "record/run_record.h"
#include "record/steps.h"
#include "session/run_session.h"
#include "session/timer.h"

#include <QSignalSpy>
#include <QTest>

#include <bit>
#include <vector>

namespace {

struct Heard : rsn::RunFollower {
    std::vector<std::vector<float>> starts; // {I, v, u}
    std::vector<rsn::RunSample> samples;
    std::vector<uint64_t> stops;
    void RunStarted(float I, float v, float u) override { starts.push_back({I, v, u}); }
    void Stepped(const rsn::RunSample& sample) override { samples.push_back(sample); }
    void RunStopped(uint64_t steps) override { stops.push_back(steps); }
};

// A session whose channel is heard, with the timer left off so that the test gives the ticks.
struct Fixture {
    RunSession session;
    Heard heard;
    Fixture() { session.Channel().Subscribe(&heard); }
    ~Fixture() { session.Channel().Unsubscribe(&heard); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    void StartByHand() {
        session.Start();
        session.Timer()->SetEnabled(false);
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            session.Tick();
        }
    }
};

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The steps of a replay, as samples (without their starting state, which a replay does not give).
struct ReplayedSteps {
    std::vector<rsn::RunSample> samples;
    void Step(uint64_t n, float current, const rsn::StepResult& step) {
        samples.push_back({n, current, 0, 0, step.v, step.u, step.reset});
    }
    void Commit() {}
    void Drop() {}
};

// The first sample of `got` whose step, current, state after it or reset differs from `want`'s
// to the bit, or the sizes' difference; empty when they agree.
QString FirstDifference(const std::vector<rsn::RunSample>& want,
                        const std::vector<rsn::RunSample>& got) {
    if (want.size() != got.size()) {
        return QStringLiteral("%1 samples, not %2").arg(got.size()).arg(want.size());
    }
    for (size_t i = 0; i < want.size(); ++i) {
        const rsn::RunSample& w = want[i];
        const rsn::RunSample& g = got[i];
        if (w.step != g.step || !SameBits(w.I, g.I) || !SameBits(w.v, g.v) || !SameBits(w.u, g.u) ||
            w.reset != g.reset) {
            return QStringLiteral("step %1: I %2 v %3, not I %4 v %5")
                .arg(g.step)
                .arg(double(g.I))
                .arg(double(g.v))
                .arg(double(w.I))
                .arg(double(w.v));
        }
    }
    return {};
}

} // namespace

class SessionTests : public QObject {
    Q_OBJECT

private slots:
    // Start arms the timer and its ticks step the run; Stop ends it; the next run numbers its
    // steps afresh and goes on from the state the last one stopped at.
    void startAndStopFollowTheTimer() {
        Fixture f;
        QSignalSpy running(&f.session, &RunSession::RunningChanged);
        QSignalSpy ticking(&f.session, &RunSession::TicksStarted);
        f.session.SetCurrent(70);
        f.session.Start();
        QVERIFY(f.session.Running());
        QVERIFY(f.session.Timer()->Enabled());
        QCOMPARE(f.session.Timer()->PeriodMs(), 10);
        QCOMPARE(running.size(), 1);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(ticking.size(), 1);
        QTRY_VERIFY(f.session.Steps() >= 3);
        f.session.Stop();
        QVERIFY(!f.session.Running());
        QVERIFY(!f.session.Timer()->Enabled());
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        const uint64_t stoppedAt = f.session.Steps();
        QCOMPARE(f.heard.stops, std::vector<uint64_t>{stoppedAt});
        QCOMPARE(f.heard.samples.size(), size_t(stoppedAt));
        QTest::qWait(50);
        QCOMPARE(f.session.Steps(), stoppedAt);

        const rsn::RunSample last = f.heard.samples.back();
        f.StartByHand();
        QCOMPARE(f.session.Steps(), uint64_t(0));
        QCOMPARE(f.heard.starts.back(), (std::vector<float>{70, last.v, last.u}));
        f.Ticks(1);
        QCOMPARE(f.heard.samples.back().step, uint64_t(1));
        QVERIFY(SameBits(f.heard.samples.back().fromV, last.v));
    }

    // Every step is the model's step from where the last one ended, with the session's current
    // at that step: the same bits as a model stepped alone.
    void stepsAreTheModelsSteps() {
        Fixture f;
        QSignalSpy stepped(&f.session, &RunSession::Stepped);
        rsn::NeuronModel alone = rsn::NeuronModel::StartingAt(55, -60, 0);
        f.session.SetCurrent(55);
        f.StartByHand();
        for (int step = 1; step <= 2000; ++step) {
            if (step == 700) {
                f.session.SetCurrent(20);
                alone.I_ = 20;
            }
            f.Ticks(1);
            const rsn::StepOutcome expected = alone.Step();
            const rsn::RunSample& got = f.heard.samples.back();
            QVERIFY(SameBits(got.v, alone.LastV) && SameBits(got.u, alone.LastU));
            QCOMPARE(got.reset, expected.reset);
        }
        QCOMPARE(stepped.size(), 2000);
        QCOMPARE(stepped.last().at(0).toULongLong(), 2000ULL);
    }

    // The current is told once per change whoever changes it; the same bits are no change.
    void currentIsToldOncePerChange() {
        Fixture f;
        QSignalSpy changed(&f.session, &RunSession::CurrentChanged);
        f.session.SetCurrent(12.5F);
        f.session.SetCurrent(12.5F);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toFloat(), 12.5F);
        QCOMPARE(f.session.Current(), 12.5F);
        f.session.SetCurrent(-0.0F); // differs from 0 in its bits, as a recorded current may
        f.session.SetCurrent(0.0F);
        QCOMPARE(changed.size(), 3);
    }

    // A placed state is where the next step starts, running or stopped.
    void placedStateIsWhereTheNextStepStarts() {
        Fixture f;
        f.session.PlaceState(-45.5F, 12.25F);
        f.StartByHand();
        QCOMPARE(f.heard.starts.back(), (std::vector<float>{0, -45.5F, 12.25F}));
        f.Ticks(3);
        f.session.PlaceState(-70, -5);
        f.Ticks(1);
        QCOMPARE(f.heard.samples.back().fromV, -70.0F);
        QCOMPARE(f.heard.samples.back().fromU, -5.0F);
    }

    // Choosing a preset while running: the neuron is the preset's from the next step, which
    // starts from its rest; the current goes to the nearest of the range's 1000 positions,
    // clamped into it, told after the neuron.
    void choosingAPresetWhileRunning_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<float>("before");
        QTest::addColumn<float>("after");
        // 0..1000 pA: positions 1 pA apart.
        QTest::newRow("IB, 10.4 pA") << int(rsn::CellClass::IB) << 10.4F << 10.0F;
        // -1200..300 pA in steps of 1.5: 70 is 846.67 steps up, so position 847.
        QTest::newRow("TC, 70 pA") << int(rsn::CellClass::TC) << 70.0F << 70.5F;
        QTest::newRow("TC, below the range") << int(rsn::CellClass::TC) << -5000.0F << -1200.0F;
        // -350..150 pA in steps of 0.5.
        QTest::newRow("RTN, above the range") << int(rsn::CellClass::RTN) << 900.0F << 150.0F;
        QTest::newRow("FS, 0.26 pA") << int(rsn::CellClass::FS) << 0.26F << 0.5F;
        // 1e-6..70 pA: the float nearest 1e-6 at position 0.
        QTest::newRow("RS, below the range") << int(rsn::CellClass::RS) << -30.0F << 1e-6F;
    }
    void choosingAPresetWhileRunning() {
        QFETCH(int, cell);
        QFETCH(float, before);
        QFETCH(float, after);
        const auto chosen = rsn::CellClass(cell);
        Fixture f;
        f.session.SetCurrent(before);
        f.StartByHand();
        f.Ticks(5);
        QStringList heard;
        connect(&f.session, &RunSession::NeuronChanged, this, [&] { heard << "neuron"; });
        connect(&f.session, &RunSession::CurrentChanged, this, [&] { heard << "current"; });
        f.session.ChoosePreset(chosen);
        QCOMPARE(heard, (QStringList{"neuron", "current"}));
        QCOMPARE(f.session.Current(), after);
        QVERIFY(f.session.Running());
        rsn::NeuronModel alone = rsn::NeuronModel::StartingAt(rsn::PresetNeuron(chosen), after,
                                                              rsn::PresetNeuron(chosen).vr, 0);
        alone.Step();
        f.Ticks(1);
        QCOMPARE(f.heard.samples.back().fromV, rsn::PresetNeuron(chosen).vr);
        QCOMPARE(f.heard.samples.back().fromU, 0.0F);
        QCOMPARE(f.session.Model().LastV, alone.LastV);
        QCOMPARE(f.session.Model().LastU, alone.LastU);
        QCOMPARE(f.session.Model().cell, chosen);
    }

    // A played run sets its currents and states at their steps (the current told as any other
    // change), stops by itself after its last step, and is recorded as it was kept.
    void playedRunGoesToItsEndAndIsRecordedAsKept() {
        Fixture f;
        const rsn::RunRecord kept{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 40),
                                   rsn::RunEvent::Current(50, 65),
                                   rsn::RunEvent::State(120, -52, 30),
                                   rsn::RunEvent::Current(200, 10)},
                                  250};
        QSignalSpy changed(&f.session, &RunSession::CurrentChanged);
        QSignalSpy running(&f.session, &RunSession::RunningChanged);
        f.session.Play(kept);
        QVERIFY(f.session.Playing());
        f.session.Timer()->SetEnabled(false);
        f.Ticks(300); // more ticks than the run has steps: those after its end do nothing
        QVERIFY(!f.session.Running());
        QVERIFY(!f.session.Playing());
        QCOMPARE(f.session.Steps(), uint64_t(250));
        QCOMPARE(f.heard.stops, std::vector<uint64_t>{250});
        QCOMPARE(running.size(), 2);

        QList<float> currents;
        for (const QList<QVariant>& call : changed) {
            currents.append(call.at(0).toFloat());
        }
        QCOMPARE(currents, (QList<float>{40, 65, 10}));
        QCOMPARE(f.heard.samples.at(48).I, 40.0F);
        QCOMPARE(f.heard.samples.at(49).I, 65.0F);
        QCOMPARE(f.heard.samples.at(119).fromV, -52.0F);
        QCOMPARE(f.heard.samples.at(119).fromU, 30.0F);
        QCOMPARE(f.session.Recorder().Record(), kept);
    }

    // An armed run waits for Start; arming stops a run that goes on.
    void armedRunWaitsForStart() {
        Fixture f;
        f.StartByHand();
        f.Ticks(5);
        f.session.Arm({{rsn::RunEvent::State(1, -55, 3), rsn::RunEvent::Current(1, 33)}, 7});
        QVERIFY(!f.session.Running());
        QVERIFY(f.session.ReadyToPlay());
        QCOMPARE(f.session.Current(), 33.0F);
        QCOMPARE(f.session.Model().LastV, -55.0F);
        f.StartByHand();
        QVERIFY(f.session.Playing());
        f.Ticks(10);
        QCOMPARE(f.session.Steps(), uint64_t(7));
        QVERIFY(!f.session.Running());
    }

    // A step that overflows is told once as a fault: nothing is carried, counted or published,
    // ticks while it is being told (or while held) do nothing, and the run goes on once mended.
    void faultIsToldAndTheRunGoesOn() {
        Fixture f;
        f.StartByHand();
        f.Ticks(5);
        QStringList faults;
        int ticksWhileTelling = 0;
        connect(&f.session, &RunSession::Fault, this, [&](const QString& message) {
            faults.append(message);
            f.Ticks(3); // as a modal report's event loop would deliver them
            ticksWhileTelling += 3;
        });
        f.session.Model().LastV = 1e21F;
        f.Ticks(1);
        QCOMPARE(faults, QStringList{QStringLiteral("Floating point overflow")});
        QCOMPARE(ticksWhileTelling, 3);
        QCOMPARE(f.session.Steps(), uint64_t(5));
        QCOMPARE(f.heard.samples.size(), size_t(5));
        QCOMPARE(f.session.Model().LastV, 1e21F);
        QVERIFY(f.session.Running());

        bool hold = true;
        f.session.SetHoldWhile([&hold] { return hold; });
        f.session.PlaceState(-60, 0);
        f.Ticks(2);
        QCOMPARE(f.session.Steps(), uint64_t(5));
        hold = false;
        f.Ticks(2);
        QCOMPARE(f.session.Steps(), uint64_t(7));
        QCOMPARE(faults.size(), 1);
    }

    // The pace changes how many steps a tick takes, never the steps: the samples of a played
    // run with current changes are the same at every pace, to the bit, and a tick takes as many
    // steps as the pace gives over ten ticks.
    void everyPaceTakesTheSameSteps_data() {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<int>("stepsInTenTicks");
        QTest::newRow("a tenth") << 1 << 1;
        QTest::newRow("half") << 5 << 5;
        QTest::newRow("original") << 10 << 10;
        QTest::newRow("twice") << 20 << 20;
        QTest::newRow("ten times") << 100 << 100;
    }
    void everyPaceTakesTheSameSteps() {
        QFETCH(int, tenths);
        QFETCH(int, stepsInTenTicks);
        rsn::RunRecorder recorder;
        rsn::RunChannel channel;
        channel.Subscribe(&recorder);
        channel.PublishStart(30, -60, 0);
        rsn::NeuronModel reference = rsn::NeuronModel::StartingAt(30, -60, 0);
        std::vector<rsn::RunSample> expected;
        for (uint64_t step = 1; step <= 300; ++step) {
            if (step == 100) {
                reference.I_ = 65;
            }
            const rsn::StepOutcome outcome = reference.Step();
            expected.push_back({step, reference.I_, outcome.fromV, outcome.fromU, reference.NextV,
                                reference.NextU, outcome.reset});
            channel.PublishSample(expected.back());
        }
        channel.PublishStop(300);
        channel.Unsubscribe(&recorder);

        Fixture f;
        QSignalSpy pace(&f.session, &RunSession::PaceChanged);
        f.session.SetPaceTenths(tenths);
        QCOMPARE(f.session.PaceTenths(), tenths);
        QCOMPARE(pace.size(), tenths == 10 ? 0 : 1);
        f.session.Arm(recorder.Record());
        f.StartByHand();
        f.Ticks(10);
        QCOMPARE(f.session.Steps(), uint64_t(stepsInTenTicks));
        while (f.session.Running()) {
            f.session.Tick();
        }
        QCOMPARE(f.heard.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const rsn::RunSample& got = f.heard.samples[i];
            QVERIFY2(got.step == expected[i].step && SameBits(got.I, expected[i].I) &&
                         SameBits(got.v, expected[i].v) && SameBits(got.u, expected[i].u) &&
                         got.reset == expected[i].reset,
                     qPrintable(QStringLiteral("sample %1").arg(i + 1)));
        }
    }

    // Paused, ticks take no step; a single step takes exactly one, pausing a run that goes on
    // and beginning one where none does; Stop ends the pause.
    void pauseAndSingleSteps() {
        Fixture f;
        QSignalSpy paused(&f.session, &RunSession::PausedChanged);
        f.session.SingleStep(); // no run yet: one is begun, paused, one step in
        f.session.Timer()->SetEnabled(false);
        QVERIFY(f.session.Running());
        QVERIFY(f.session.Paused());
        QCOMPARE(f.session.Steps(), uint64_t(1));
        QCOMPARE(f.heard.starts.size(), size_t(1));
        f.Ticks(5);
        QCOMPARE(f.session.Steps(), uint64_t(1));
        f.session.SingleStep();
        QCOMPARE(f.session.Steps(), uint64_t(2));
        f.session.SetPaused(false);
        f.session.SetPaceTenths(20);
        f.Ticks(3);
        QCOMPARE(f.session.Steps(), uint64_t(8));
        f.session.SingleStep(); // a run that goes on is paused first
        QVERIFY(f.session.Paused());
        QCOMPARE(f.session.Steps(), uint64_t(9));
        f.Ticks(4);
        QCOMPARE(f.session.Steps(), uint64_t(9));
        QCOMPARE(f.heard.starts.size(), size_t(1));
        f.session.Stop();
        QVERIFY(!f.session.Paused());
        QCOMPARE(paused.size(), 4);  // on, off, on, off
        f.session.SetPaceTenths(30); // not a pace: ignored
        QCOMPARE(f.session.PaceTenths(), 20);
    }

    // A protocol adds its segments to the holding current, timed from the run's start; set while
    // a run goes on it waits for the next Start unless asked at once. The holding current is
    // what the session tells as its current.
    void protocolAddsToTheHoldingCurrent() {
        Fixture f;
        rsn::Protocol pulse;
        rsn::Segment segment;
        segment.start = 2;
        segment.duration = 3;
        segment.amplitude = 40;
        pulse.segments.push_back(segment);
        f.session.SetCurrent(5);
        f.session.SetProtocol(pulse, false);
        f.StartByHand();
        f.Ticks(6);
        std::vector<float> currents;
        for (const rsn::RunSample& sample : f.heard.samples) {
            currents.push_back(sample.I);
        }
        QCOMPARE(currents, (std::vector<float>{5, 5, 45, 45, 45, 5}));
        QCOMPARE(f.session.Current(), 5.0F);

        f.session.SetProtocol({}, false); // waits for the next run
        f.Ticks(1);
        QCOMPARE(f.heard.samples.back().I, 5.0F);
        QCOMPARE(f.session.ActiveProtocol().segments.size(), size_t(1));
        QCOMPARE(f.session.NextProtocol().segments.size(), size_t(0));
        segment.start = 0;
        segment.duration = 100;
        pulse.segments = {segment};
        f.session.SetProtocol(pulse, true); // at once, timed from this run's start
        f.Ticks(1);
        QCOMPARE(f.heard.samples.back().I, 45.0F);
        f.session.Stop();
        QCOMPARE(f.session.Model().I_, 5.0F);
    }

    // A live run under a protocol (a pulse in noise, the holding current moved and the protocol
    // replaced during the run) is kept, saved and read back; replayed headless and played back
    // through a session whose own protocol is another, it gives the live samples to the bit: the
    // run brings its protocol, and the protocol is added once.
    void protocolRunIsKeptSavedAndPlayedBackToTheBit() {
        Fixture f;
        rsn::Segment pulse;
        pulse.start = 40;
        pulse.duration = 60;
        pulse.amplitude = 45;
        rsn::Segment noise = pulse;
        noise.kind = rsn::Segment::Kind::Noise;
        noise.start = 0;
        noise.duration = 400;
        noise.amplitude = 15;
        noise.seed = 11;
        rsn::Segment ramp = pulse;
        ramp.kind = rsn::Segment::Kind::Ramp;
        ramp.start = 200;
        ramp.duration = 100;
        ramp.from = 0;
        ramp.to = 80;
        f.session.SetCurrent(20);
        f.session.SetProtocol({{pulse, noise}}, false);
        f.StartByHand();
        f.Ticks(120);
        f.session.SetCurrent(35);
        f.Ticks(80);
        f.session.SetProtocol({{ramp}}, true);
        f.Ticks(200);
        f.session.Stop();
        const std::vector<rsn::RunSample> live = f.heard.samples;
        QCOMPARE(live.size(), size_t(400));
        QVERIFY(!SameBits(live.at(50).I, live.at(51).I)); // the noise is in the live current

        const rsn::RunRecord& kept = f.session.Recorder().Record();
        QCOMPARE(kept.protocolChanges.size(), size_t(1));
        const rsn::RunFileReading reading = rsn::ReadRunFile(rsn::RunFileText(kept));
        QVERIFY2(reading.record, reading.Message().c_str());
        QCOMPARE(*reading.record, kept);

        ReplayedSteps replayed;
        rsn::Replay(*reading.record, replayed);
        QString difference = FirstDifference(live, replayed.samples);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        Fixture player;
        player.session.SetProtocol({{pulse}}, false);
        QSignalSpy protocolChanged(&player.session, &RunSession::ProtocolChanged);
        player.session.Play(*reading.record);
        QCOMPARE(protocolChanged.size(), 1); // the run's protocol became the session's
        player.session.Timer()->SetEnabled(false);
        player.Ticks(500);
        QVERIFY(!player.session.Running());
        QCOMPARE(protocolChanged.size(), 2); // and its change at its step
        difference = FirstDifference(live, player.heard.samples);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(player.session.Recorder().Record(), kept);
    }

    // A timer that cannot be armed is the program's error; the run has begun and Stop ends it.
    void refusedTimerThrowsAfterTheRunBegan() {
        Fixture f;
        QSignalSpy ticking(&f.session, &RunSession::TicksStarted);
        TTimer::SetRefuseArmingForTesting(true);
        bool thrown = false;
        try {
            f.session.Start();
        } catch (const rsn::EOutOfResources&) {
            thrown = true;
        }
        TTimer::SetRefuseArmingForTesting(false);
        QVERIFY(thrown);
        QVERIFY(f.session.Running());
        QCOMPARE(ticking.size(), 0);
        f.session.Stop();
        QVERIFY(!f.session.Running());
        QCOMPARE(f.heard.stops, std::vector<uint64_t>{0});
    }
};

QTEST_GUILESS_MAIN(SessionTests)
#include "session_tests.moc"
