// The run channel as the window publishes it: what a follower hears, and when.
#include "model/neuron.h"
#include "trace/run_channel.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "widgets/value_slider.h"

#include <QPushButton>
#include <QTest>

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

} // namespace

class RunChannelTests : public QObject {
    Q_OBJECT

private slots:
    void init() {
        rsn::SetReportSink([](const QString&, const QString&) {});
    }
    void cleanup() { rsn::SetReportSink(nullptr); }

    // Each sample is the step the model took, numbered from Start; the next run numbers afresh
    // and starts where the last one stopped.
    void samplesFollowTheModel() {
        TfrmRSNeuron window;
        Heard heard;
        window.Channel().Subscribe(&heard);
        rsn::NeuronModel replica = rsn::NeuronModel::StartingAt(window.Model().I_, -60, 0);

        for (int run = 0; run < 2; ++run) {
            QTest::mouseClick(window.BButStart, Qt::LeftButton);
            QCOMPARE(heard.starts.size(), size_t(run + 1));
            QCOMPARE(heard.starts.back(),
                     (std::vector<float>{replica.I_, replica.LastV, replica.LastU}));
            heard.samples.clear();
            for (int tick = 1; tick <= 300; ++tick) {
                if (tick == 100) {
                    // The current may change mid-run.
                    QTest::keyClick(window.slidCurrentIn,
                                    run == 0 ? Qt::Key_End : Qt::Key_PageDown);
                    QVERIFY(window.Model().I_ != replica.I_);
                    replica.I_ = window.Model().I_;
                }
                window.DeliverTick();
                const rsn::StepOutcome expected = replica.Step();
                const rsn::RunSample& got = heard.samples.back();
                QCOMPARE(got.step, uint64_t(tick));
                QCOMPARE(got.I, replica.I_);
                QCOMPARE(got.fromV, expected.fromV);
                QCOMPARE(got.fromU, expected.fromU);
                QCOMPARE(got.v, replica.NextV);
                QCOMPARE(got.u, replica.NextU);
                QCOMPARE(got.reset, expected.reset);
            }
            QCOMPARE(heard.samples.size(), size_t(300));
            QVERIFY(std::any_of(heard.samples.begin(), heard.samples.end(),
                                [](const rsn::RunSample& s) { return s.reset; }));
            QTest::mouseClick(window.BButStop, Qt::LeftButton);
            QCOMPARE(heard.stops, std::vector<uint64_t>(size_t(run + 1), 300));
        }
    }

    // Nothing is published while idle, nor to a follower that has left; a faulting tick
    // publishes no sample.
    void silenceWhenNothingRuns() {
        TfrmRSNeuron window;
        Heard heard;
        window.Channel().Subscribe(&heard);
        window.Channel().Subscribe(&heard); // twice is once
        QTest::mouseClick(window.BButStart, Qt::LeftButton);
        window.DeliverTick();
        QCOMPARE(heard.samples.size(), size_t(1));

        window.Model().LastV = 1e21F; // the next potential overflows a float
        window.DeliverTick();
        QCOMPARE(heard.samples.size(), size_t(1));
        window.Model().PlaceState(-60, 0);

        window.Channel().Unsubscribe(&heard);
        window.DeliverTick();
        QTest::mouseClick(window.BButStop, Qt::LeftButton);
        QCOMPARE(heard.samples.size(), size_t(1));
        QVERIFY(heard.stops.empty());
        QCOMPARE(window.RunSteps(), uint64_t(2));
    }
};

QTEST_MAIN(RunChannelTests)
#include "run_channel_tests.moc"
