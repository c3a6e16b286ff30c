// Runs kept as records: the number text, the run file's reader and writer, the recorder on the
// run channel and the replay through the model's carried step.
#include "model/errors.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"
#include "record/float_text.h"
#include "record/run_file.h"
#include "record/run_record.h"
#include "record/steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Every slider current goes through its text and back to the same float, and setting the
// slider to it puts the knob where that current came from, so a played current is exact.
TEST(FloatText, EverySliderCurrentReadsBackAndMapsBackToItsPosition) {
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; ++position) {
        const float current = scale.ValueAt(position);
        const auto read = rsn::ReadFloat(rsn::FloatText(current));
        ASSERT_TRUE(read.value) << position;
        EXPECT_EQ(Bits(*read.value), Bits(current)) << position << ": " << rsn::FloatText(current);
        EXPECT_EQ(scale.PositionFor(current), position) << rsn::FloatText(current);
    }
}

TEST(FloatText, AwkwardFloatsAreWrittenShortestAndReadBackBitForBit) {
    using limits = std::numeric_limits<float>;
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.0F, "0"},
                          {-0.0F, "-0"},
                          {limits::denorm_min(), "1e-45"},
                          {-limits::denorm_min(), "-1e-45"},
                          {limits::min(), "1.1754944e-38"},
                          {std::nextafter(limits::min(), 0.0F), "1.1754942e-38"},
                          {limits::max(), "3.4028235e+38"},
                          {limits::lowest(), "-3.4028235e+38"},
                          {0.1F, "0.1"},
                          {1e-6F, "1e-06"},
                          {16777216.0F, "16777216"},
                          {16777218.0F, "16777218"},
                          {std::nextafter(1.0F, 2.0F), "1.0000001"},
                          {std::nextafter(70.0F, 0.0F), "69.99999"},
                          {-60.0F, "-60"},
                          {10.0100012F, "10.010001"}};
    for (const Case& c : cases) {
        EXPECT_EQ(rsn::FloatText(c.value), c.text);
        const auto read = rsn::ReadFloat(c.text);
        ASSERT_TRUE(read.value) << c.text;
        EXPECT_EQ(Bits(*read.value), Bits(c.value)) << c.text;
    }
}

TEST(FloatText, ReadsTheNearestFloatAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<float> value;
        rsn::FloatError error;
    };
    const Case cases[] = {
        {"10.0100012", 10.0100012F, {}},
        {"+63", 63.0F, {}},
        {"1e-50", 0.0F, {}},                                     // below every subnormal: zero
        {"1e-45", std::numeric_limits<float>::denorm_min(), {}}, // the least subnormal
        {"3.40282356e38", 3.4028235e38F, {}},                    // rounds down to the largest float
        {"3.5e38", std::nullopt, rsn::FloatError::OutOfRange},
        {"-1e39", std::nullopt, rsn::FloatError::OutOfRange},
        {"inf", std::nullopt, rsn::FloatError::NotFinite},
        {"nan", std::nullopt, rsn::FloatError::NotFinite},
        {"", std::nullopt, rsn::FloatError::NotANumber},
        {"+", std::nullopt, rsn::FloatError::NotANumber},
        {"1.5x", std::nullopt, rsn::FloatError::NotANumber},
        {" 1", std::nullopt, rsn::FloatError::NotANumber},
        {"0x1p3", std::nullopt, rsn::FloatError::NotANumber},
        {"1,5", std::nullopt, rsn::FloatError::NotANumber},
    };
    for (const Case& c : cases) {
        const rsn::FloatReading read = rsn::ReadFloat(c.text);
        ASSERT_EQ(read.value.has_value(), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(Bits(*read.value), Bits(*c.value)) << c.text;
        } else {
            EXPECT_EQ(read.error, c.error) << c.text;
        }
    }
}

// --- The file.

TEST(RunFile, ReadsTheFormatAndWritesItBackAsItWas) {
    const std::string text = "rsneuron-run,1\n"
                             "state,1,-60,0\n"
                             "current,1,10.010001\n"
                             "current,184,63\n"
                             "state,300,30,-1e-45\n"
                             "current,300,0\n"
                             "end,600\n";
    const rsn::RunFileReading reading = rsn::ReadRunFile(text);
    ASSERT_TRUE(reading.record) << reading.Message();
    const rsn::RunRecord& run = *reading.record;
    EXPECT_EQ(run.steps, 600U);
    ASSERT_EQ(run.events.size(), 5U);
    EXPECT_EQ(run.events[3], rsn::RunEvent::State(300, 30, -1e-45F));
    EXPECT_EQ(rsn::RunFileText(run), text);

    // Comments anywhere, CR LF line ends, no newline at the end, numbers in other spellings.
    const rsn::RunFileReading other = rsn::ReadRunFile("# a run\r\nrsneuron-run,1\r\n"
                                                       "state,01,-6e1,+0\n# between\n"
                                                       "current,1,10.0100012\ncurrent,184,63.000\n"
                                                       "state,300,30.0,-1.4e-45\ncurrent,300,0\n"
                                                       "end,600");
    ASSERT_TRUE(other.record) << other.Message();
    EXPECT_EQ(rsn::RunFileText(*other.record), text);
}

TEST(RunFile, RefusesEachBadFileAtItsLineWithItsReason) {
    struct Case {
        const char* text;
        uint64_t line;
        const char* reason; // a part of the reason
    };
    const Case cases[] = {
        {"", 1, "header"},
        {"# only a comment\n", 2, "header"},
        {"state,1,-60,0\n", 1, "header"},
        {"rsneuron-run,2\nstate,1,-60,0\n", 1, "header"},
        {"rsneuron-run,1\nrsneuron-run,1\n", 2, "second header"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\n", 4, "without its end"},
        {"rsneuron-run,1\ncurrent,1,10\nstate,1,-60,0\nend,5\n", 2, "state at step 1"},
        {"rsneuron-run,1\nstate,2,-60,0\ncurrent,2,10\nend,5\n", 2, "state at step 1"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,3,10\nend,5\n", 3, "current at step 1"},
        {"rsneuron-run,1\nstate,1,-60,0\nend,5\n", 3, "current at step 1"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\ncurrent,9,1\ncurrent,4,2\nend,9\n", 5,
         "step 4 comes after step 9"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\ncurrent,1,2\nend,9\n", 4,
         "second current at step 1"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nstate,1,0,0\nend,9\n", 4,
         "comes after its current"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\ncurrent,12,1\n# x\nend,9\n", 4,
         "step 12 is beyond the end (9 steps)"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,9\nend,9\n", 5, "after the end"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,9\ncurrent,2,1\n", 5, "after the end"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,0\n", 4, "from 1 to"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,1000000000001\n", 4, "from 1 to"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,-3\n", 4, "from 1 to"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,nan\nend,9\n", 3, "I 'nan' is not finite"},
        {"rsneuron-run,1\nstate,1,-60,inf\ncurrent,1,1\nend,9\n", 2, "u 'inf' is not finite"},
        {"rsneuron-run,1\nstate,1,1e39,0\ncurrent,1,1\nend,9\n", 2, "beyond float range"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,ten\nend,9\n", 3, "is not a number"},
        {"rsneuron-run,1\nstate,1,-60\ncurrent,1,1\nend,9\n", 2, "needs 3 values, not 2"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1,2\nend,9\n", 3, "needs 2 values, not 3"},
        {"rsneuron-run,1\nstate,1,-60,0\n\ncurrent,1,1\nend,9\n", 3, "empty line"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1\nvoltage,3,1\nend,9\n", 4, "not a record"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1\n end,9\n", 4, "not a record"},
    };
    for (const Case& c : cases) {
        const rsn::RunFileReading reading = rsn::ReadRunFile(c.text);
        EXPECT_FALSE(reading.record) << c.text;
        EXPECT_EQ(reading.line, c.line) << c.text << "\n" << reading.Message();
        EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << c.text << "\n"
                                                                    << reading.Message();
        EXPECT_EQ(reading.reason.find('\n'), std::string::npos) << reading.Message();
    }
}

// --- The recorder and the replay.

// A window's runs without the window: the carried step, a sample published per step, and
// between steps whatever a user does (the current changed, a state placed).
class RecordedRun : public ::testing::Test {
protected:
    void SetUp() override {
        rsn::SetUpFpu();
        channel.Subscribe(&recorder);
        model.Initialise();
    }
    void TearDown() override { channel.Unsubscribe(&recorder); }

    void Start() {
        steps = 0;
        csv = "step,I,v,u\n";
        channel.PublishStart(model.I_, model.LastV, model.LastU);
    }
    void Tick() {
        const rsn::StepOutcome outcome = model.CheckedStep();
        ++steps;
        channel.PublishSample({steps, model.I_, outcome.fromV, outcome.fromU, model.NextV,
                               model.NextU, outcome.reset});
        csv += std::to_string(steps) + ',' + rsn::FloatText(model.I_) + ',' +
               rsn::FloatText(model.NextV) + ',' + rsn::FloatText(model.NextU) + '\n';
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }
    static std::string ReplayCsv(const rsn::RunRecord& run) {
        std::string text;
        rsn::WriteReplayCsv(run, [&](std::string_view piece) { text += piece; });
        return text;
    }

    rsn::RunChannel channel;
    rsn::RunRecorder recorder;
    rsn::NeuronModel model;
    uint64_t steps = 0;
    std::string csv; // what was simulated, as the CSV text of its steps
};

TEST_F(RecordedRun, ChangesAndPlacedStatesReplayBitForBitThroughTheFile) {
    // A run that does not start at rest: an earlier run carried the neuron on.
    model.I_ = 70;
    Start();
    Ticks(50);
    channel.PublishStop(steps);

    model.I_ = 10.0100012F;
    Start();
    model.I_ = 20; // before the first step: the run's current at step 1
    Ticks(183);
    model.I_ = 63;
    Ticks(100);
    model.PlaceState(30, -5); // a click in the phase plane
    Ticks(7);
    model.PlaceState(-70, 2); // and another, with a new current at the same step
    model.I_ = 0.07F;
    Ticks(10000);
    model.I_ = 55;
    Ticks(20);
    channel.PublishStop(steps);

    const rsn::RunRecord& run = recorder.Record();
    EXPECT_EQ(run.steps, steps);
    // Memory grows with the changes only: start state and current, then 2 states, 3 currents.
    ASSERT_EQ(run.events.size(), 7U);
    EXPECT_EQ(run.events[1], rsn::RunEvent::Current(1, 20));
    EXPECT_EQ(run.events[3], rsn::RunEvent::State(284, 30, -5));
    EXPECT_EQ(run.events[4], rsn::RunEvent::State(291, -70, 2));
    EXPECT_EQ(run.events[5], rsn::RunEvent::Current(291, 0.07F));

    const rsn::RunFileReading reading = rsn::ReadRunFile(rsn::RunFileText(run));
    ASSERT_TRUE(reading.record) << reading.Message();
    EXPECT_EQ(*reading.record, run);
    EXPECT_EQ(ReplayCsv(*reading.record), csv);
}

TEST_F(RecordedRun, WhileRunningTheRecordReachesNowAndReplaysSoFar) {
    Start();
    Ticks(30);
    model.I_ = 40;
    Ticks(12);
    EXPECT_TRUE(recorder.Running());
    EXPECT_EQ(recorder.Record().steps, 42U);
    EXPECT_EQ(ReplayCsv(recorder.Record()), csv);
}

// The replay reports a fault as the simulator does: the steps before it, then the error.
TEST(Replay, AFaultEndsTheCsvAfterTheStepsBeforeIt) {
    rsn::SetUpFpu();
    const rsn::RunRecord run{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 10),
                              rsn::RunEvent::State(5000, 1e21F, 0)},
                             6000};
    std::string text;
    EXPECT_ANY_THROW(rsn::WriteReplayCsv(run, [&](std::string_view piece) { text += piece; }));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4999);
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1, 5), "4999,");
}

// A fault deep inside a batch of steps, in a run of steps the model takes in one call: the CSV
// holds exactly the steps before it, each as the model's own checked step gives it one at a time.
// Without a reset (vpeak out of reach) and with a large capacitance the potential climbs slowly
// until the quadratic term overflows.
TEST(Replay, AFaultDeepInABatchEndsTheCsvBeforeTheFaultingStep) {
    rsn::SetUpFpu();
    struct Case {
        float v0, capacitance;
    };
    for (const Case c : {Case{-39, 1e4F}, Case{-30, 1e5F}}) {
        rsn::NeuronModel start = rsn::NeuronModel::StartingAt(0, c.v0, 0);
        start.vpeak = std::numeric_limits<float>::max();
        start.C = c.capacitance;

        std::string expected = "step,I,v,u\n";
        rsn::NeuronModel alone = start;
        uint64_t faultStep = 0;
        for (uint64_t step = 1; faultStep == 0; ++step) {
            try {
                alone.CheckedStep();
            } catch (const rsn::Exception&) {
                faultStep = step;
                break;
            }
            rsn::AppendInteger(expected, step);
            expected += ",0,";
            rsn::AppendFloat(expected, alone.NextV);
            expected += ',';
            rsn::AppendFloat(expected, alone.NextU);
            expected += '\n';
        }
        // Not on the edge of a batch or of a run of steps: the steps around it are dropped and
        // taken again one by one.
        ASSERT_GT(faultStep % rsn::kFaultCheckBatch, rsn::kStepRunLength) << c.v0;
        ASSERT_NE(faultStep % rsn::kStepRunLength, 1U) << c.v0;

        std::string text;
        EXPECT_THROW(rsn::WriteTrajectoryCsv(start, faultStep + 5000,
                                             [&](std::string_view piece) { text += piece; }),
                     rsn::EOverflow)
            << c.v0;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), faultStep) << c.v0;
        EXPECT_TRUE(text == expected) << c.v0 << ": the CSV differs from the single steps'";
    }
}

} // namespace
