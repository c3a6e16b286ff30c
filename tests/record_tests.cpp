// Runs kept as records: the number text, the run file's reader and writer, the recorder on the
// run channel and the replay through the model's carried step.
#include "model/cell.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"
#include "record/float_text.h"
#include "record/run_file.h"
#include "record/run_record.h"
#include "record/steps.h"
#include "run/run_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Floats are compared through their bit patterns because == would call 0 and -0 equal. With Bits,
// a sign lost in the text, or a value one unit in the last place away, fails the test.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Every slider current goes through its text and back to the same float, and setting the
// slider to it puts the knob where that current came from, so a played current is exact.
TEST(FloatText, EverySliderCurrentReadsBackAndMapsBackToItsPosition) {
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    // Both ends of the slider are included, hence <= on digitalTo. The value is computed anew from
    // the position in each pass, so no rounding error builds up along the scale.
    for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; ++position) {
        const float current = scale.ValueAt(position);
        const auto read = rsn::ReadFloat(rsn::FloatText(current));
        // The assertion stops the test before read.value is dereferenced, which would be undefined
        // for an empty optional. The streamed position tells which slider place failed.
        ASSERT_TRUE(read.value) << position;
        EXPECT_EQ(Bits(*read.value), Bits(current)) << position << ": " << rsn::FloatText(current);
        // PositionFor gets the current as ValueAt gave it. The bit comparison just before shows
        // that the value read from text is the same float, so the result holds for a current taken
        // from a file too.
        EXPECT_EQ(scale.PositionFor(current), position) << rsn::FloatText(current);
    }
}

// The table takes the text in both directions: FloatText must give exactly the listed digits, and
// ReadFloat must turn those digits into the same bits. Shortest means the fewest digits that still
// single out the float. The least subnormal is about 1.4e-45, yet "1e-45" is enough since no other
// float is nearer, and 10.0100012F needs no more than "10.010001".
TEST(FloatText, AwkwardFloatsAreWrittenShortestAndReadBackBitForBit) {
    using limits = std::numeric_limits<float>;
    struct Case {
        float value;
        const char* text;
    };
    // The rows sit where writing or reading is most likely to slip: signed zero, both sides of the
    // border between subnormal and normal numbers, the two ends of the range, and neighbours of
    // round values. At 16777216, which is 2 to the power 24, the floats begin to lie 2 apart, so
    // the next row is 16777218 and both need their eight digits.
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
        // Reading starts from the expected text in the table and not from FloatText's result, so a
        // mistake shared by writer and reader can't hide itself.
        const auto read = rsn::ReadFloat(c.text);
        ASSERT_TRUE(read.value) << c.text;
        EXPECT_EQ(Bits(*read.value), Bits(c.value)) << c.text;
    }
}

// A row holds either a value or an error. For rows with a value the error is just {} and isn't
// compared, and for the others value is nullopt and the error decides. Too small a number is not
// an error, as 1e-50 becomes 0, but too large a one is.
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
        // Both sides must agree on whether there is a value before either is dereferenced. The
        // assertion ends the test on a mismatch, so the branch on c.value can rely on read.value
        // as well.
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
    // This text is already in the writer's own spelling, with the shortest numbers, LF line ends
    // and the state ahead of the current at step 300. That is why it can be compared with
    // RunFileText character for character, and why the looser spelling further down must come out
    // as this same text.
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
    // The events count from 0 in file order: state 1, current 1, current 184, state 300, current
    // 300. Index 3 is thus the state placed at step 300, and its u is the least negative
    // subnormal, the value most easily lost to zero.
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

// Each row gives a whole file, the line to be blamed and a fragment of the reason. Comparing a
// fragment leaves the wording around it free to change, while the line number has to match
// exactly.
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
        // A refused file yields no record at all, not the part read before the fault. A caller can
        // therefore take the presence of record as the sign of success.
        EXPECT_FALSE(reading.record) << c.text;
        EXPECT_EQ(reading.line, c.line) << c.text << "\n" << reading.Message();
        EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << c.text << "\n"
                                                                    << reading.Message();
        // The reason has to stay on one line, even when it quotes text from the file.
        EXPECT_EQ(reading.reason.find('\n'), std::string::npos) << reading.Message();
    }
}

// --- Version 2: the run's neuron.

// The low-threshold spiking neuron of Izhikevich's book (chapter 8), every parameter by name.
const std::string kLtsNeuron = "neuron,1,lts,linear\n"
                               "parameter,C,100\nparameter,k,1\nparameter,vr,-56\n"
                               "parameter,vt,-42\nparameter,vpeak,40\nparameter,a,0.03\n"
                               "parameter,b,8\nparameter,c,-53\nparameter,d,20\n"
                               "parameter,tau,1\nparameter,vpeak_u,-0.1\nparameter,c_u,0.04\n"
                               "parameter,u_max,670\nparameter,vb,0\nparameter,b_above,0\n";
// The fast spiking one: a cubic recovery from vb = -55 mV, four Euler steps of 0.25 ms.
const std::string kFsNeuronAt300 = "neuron,300,fs,cubic\n"
                                   "parameter,C,20\nparameter,k,1\nparameter,vr,-55\n"
                                   "parameter,vt,-40\nparameter,vpeak,25\nparameter,a,0.2\n"
                                   "parameter,b,0.025\nparameter,c,-45\nparameter,d,0\n"
                                   "parameter,tau,0.25\nparameter,vpeak_u,0\nparameter,c_u,0\n"
                                   "parameter,u_max,inf\nparameter,vb,-55\n"
                                   "parameter,b_above,0\n";

// The neuron of step 1 goes into run.neuron and later ones into run.neuronChanges, where an event
// refers to them by index. In the text, the change at step 300 comes before the state at step 300,
// and the events keep that order.
TEST(RunFile, VersionTwoKeepsTheNeuronAndItsChangesAndWritesThemBackAsTheyWere) {
    const std::string text = "rsneuron-run,2\n" + kLtsNeuron + "state,1,-56,0\ncurrent,1,100\n" +
                             kFsNeuronAt300 + "state,300,-55,0\ncurrent,500,300\nend,1000\n";
    const rsn::RunFileReading reading = rsn::ReadRunFile(text);
    ASSERT_TRUE(reading.record) << reading.Message();
    const rsn::RunRecord& run = *reading.record;
    EXPECT_TRUE(rsn::SameNeuron(run.neuron, rsn::PresetNeuron(rsn::CellClass::LTS)));
    ASSERT_EQ(run.neuronChanges.size(), 1U);
    EXPECT_TRUE(rsn::SameNeuron(run.neuronChanges[0], rsn::PresetNeuron(rsn::CellClass::FS)));
    // The file holds tau and not the number of substeps, so the reader has to derive it: 1 / 0.25
    // = 4. A change that kept the default count would still show the right parameters but would
    // step the neuron wrongly.
    EXPECT_EQ(run.neuronChanges[0].substeps, 4);
    // The start neuron makes no event, so the list begins with the state and current of step 1.
    // The second argument of Neuron(300, 0) is the index into neuronChanges and not a parameter.
    EXPECT_EQ(run.events, (std::vector<rsn::RunEvent>{
                              rsn::RunEvent::State(1, -56, 0), rsn::RunEvent::Current(1, 100),
                              rsn::RunEvent::Neuron(300, 0), rsn::RunEvent::State(300, -55, 0),
                              rsn::RunEvent::Current(500, 300)}));
    EXPECT_EQ(run.steps, 1000U);
    EXPECT_EQ(rsn::RunFileText(run), text);

    // The parameters in any order, comments among them, CR LF line ends.
    std::string shuffled = "rsneuron-run,2\r\nneuron,1,lts,linear\r\n# the book's values\r\n";
    // These are the fifteen parameters in the reverse of the writer's order. The reader must go by
    // the names, since going by position would give C the value of b_above.
    for (const char* line :
         {"b_above,0", "vb,0", "u_max,670", "c_u,0.04", "vpeak_u,-0.1", "tau,1", "d,20", "c,-53",
          "b,8", "a,0.03", "vpeak,40", "vt,-42", "vr,-56", "k,1", "C,100"}) {
        shuffled += "parameter," + std::string(line) + "\r\n";
    }
    shuffled += "state,1,-56,0\r\ncurrent,1,100\r\n" + kFsNeuronAt300 +
                "state,300,-55,0\ncurrent,500,300\nend,1000";
    const rsn::RunFileReading other = rsn::ReadRunFile(shuffled);
    ASSERT_TRUE(other.record) << other.Message();
    // Whole records are compared here, so the neuron, the changes, the events and the step count
    // must all agree with those read from the orderly text.
    EXPECT_EQ(*other.record, run);
}

// The thalamo-cortical neuron of Izhikevich's book (chapter 8), every parameter by name.
const std::string kTcNeuron = "neuron,1,tc,switching\n"
                              "parameter,C,200\nparameter,k,1.6\nparameter,vr,-60\n"
                              "parameter,vt,-50\nparameter,vpeak,35\nparameter,a,0.01\n"
                              "parameter,b,15\nparameter,c,-60\nparameter,d,10\n"
                              "parameter,tau,1\nparameter,vpeak_u,0.1\nparameter,c_u,-0.1\n"
                              "parameter,u_max,inf\nparameter,vb,-65\nparameter,b_above,0\n";

// Segments between the neuron and the state belong to the run's start protocol. Those after a
// protocol record belong to that change. A protocol record with no segments after it, like
// protocol,500, switches to an empty protocol, which means that just the holding current is left.
TEST(RunFile, VersionTwoKeepsTheProtocolAndItsChangesAndWritesThemBackAsTheyWere) {
    const std::string text = "rsneuron-run,2\n" + kTcNeuron +
                             "pulse,100,120,-1200\nnoise,0,600,5.5,7\n"
                             "state,1,-60,0\ncurrent,1,0\n"
                             "protocol,300\ntrain,300,5,20,4,300\nsine,300,200,20,8,90\n"
                             "ramp,310,50,0,100\ncurrent,300,50\n"
                             "protocol,500\nend,600\n";
    const rsn::RunFileReading reading = rsn::ReadRunFile(text);
    ASSERT_TRUE(reading.record) << reading.Message();
    const rsn::RunRecord& run = *reading.record;
    EXPECT_TRUE(rsn::SameNeuron(run.neuron, rsn::PresetNeuron(rsn::CellClass::TC)));
    using Kind = rsn::Segment::Kind;
    // The kinds alone are compared for the longer protocols, and single fields are spot-checked
    // below. The remaining fields are covered by the text comparison, since a value lost on
    // reading would be missing from what is written.
    auto kinds = [](const rsn::Protocol& protocol) {
        std::vector<Kind> list;
        for (const rsn::Segment& segment : protocol.segments) {
            list.push_back(segment.kind);
        }
        return list;
    };
    // A pulse record is read as Kind::Step, so the word in the file and the name of the kind
    // differ. The order of the segments is kept as in the file.
    EXPECT_EQ(kinds(run.protocol), (std::vector<Kind>{Kind::Step, Kind::Noise}));
    EXPECT_EQ(run.protocol.segments[0].amplitude, -1200.0F);
    EXPECT_EQ(run.protocol.segments[1].seed, 7U);
    ASSERT_EQ(run.protocolChanges.size(), 2U);
    EXPECT_EQ(kinds(run.protocolChanges[0]),
              (std::vector<Kind>{Kind::Train, Kind::Sine, Kind::Ramp}));
    // The change at step 500 keeps its own entry although it is empty. Without that entry, the
    // event Protocol(500, 1) would point past the end of protocolChanges.
    EXPECT_TRUE(run.protocolChanges[1].Empty());
    EXPECT_EQ(run.events, (std::vector<rsn::RunEvent>{
                              rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 0),
                              rsn::RunEvent::Protocol(300, 0), rsn::RunEvent::Current(300, 50),
                              rsn::RunEvent::Protocol(500, 1)}));
    EXPECT_EQ(rsn::RunFileText(run), text);

    // A protocol makes a regular-spiking run version 2.
    rsn::RunRecord plain{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 70)}, 5};
    // An empty protocol is added on purpose. It alters no current, yet its event must still push
    // the file to version 2, because version 1 refuses a protocol record.
    plain.protocolChanges.emplace_back();
    plain.events.push_back(rsn::RunEvent::Protocol(3, 0));
    const std::string written = rsn::RunFileText(plain);
    // rfind with position 0 can match only at the start of the string, so a result of 0 means that
    // the text begins with these two lines. The neuron is spelt out although it is the plain
    // regular-spiking one, as version 2 requires a neuron.
    EXPECT_EQ(written.rfind("rsneuron-run,2\nneuron,1,rs,linear\n", 0), 0U) << written;
    // protocol,3 is followed directly by end,5, so the empty protocol is written with no segment
    // lines and must be read back as empty.
    EXPECT_NE(written.find("\nprotocol,3\nend,5\n"), std::string::npos) << written;
    const rsn::RunFileReading back = rsn::ReadRunFile(written);
    ASSERT_TRUE(back.record) << back.Message();
    EXPECT_EQ(*back.record, plain);
}

// The version is not part of the record but is chosen when writing, from what the run contains. So
// a version 2 file that holds nothing beyond version 1 comes back shorter than it was read.
TEST(RunFile, OnlyTheUnchangedRegularSpikingNeuronKeepsVersionOne) {
    const std::string plainText = "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,70\nend,5\n";
    rsn::RunRecord run{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 70)}, 5};
    EXPECT_EQ(rsn::RunFileText(run), plainText);

    // The same neuron spelt out in version 2 is the same run, and is written as version 1.
    const std::string rsNeuron = "neuron,1,rs,linear\n"
                                 "parameter,C,100\nparameter,k,0.7\nparameter,vr,-60\n"
                                 "parameter,vt,-40\nparameter,vpeak,35\nparameter,a,0.03\n"
                                 "parameter,b,-2\nparameter,c,-50\nparameter,d,100\n"
                                 "parameter,tau,1\nparameter,vpeak_u,0\nparameter,c_u,0\n"
                                 "parameter,u_max,inf\nparameter,vb,0\nparameter,b_above,0\n";
    const rsn::RunFileReading spelt =
        rsn::ReadRunFile("rsneuron-run,2\n" + rsNeuron + "state,1,-60,0\ncurrent,1,70\nend,5\n");
    ASSERT_TRUE(spelt.record) << spelt.Message();
    EXPECT_EQ(*spelt.record, run);
    EXPECT_EQ(rsn::RunFileText(*spelt.record), plainText);

    // The three rows cover the separate ways in which a run leaves version 1: a changed parameter
    // under the same class name, another preset, and a change during the run from an unchanged
    // start.
    struct Case {
        const char* what;
        rsn::NeuronModel start;
        bool changes; // a change to the start's neuron at step 3
        const char* neuronLine;
    };
    rsn::NeuronModel edited = rsn::PresetNeuron(rsn::CellClass::RS);
    // The preset's d is 100, so 8 makes a different neuron that still bears the class rs. The
    // writer must compare the parameters, because the class name alone would let this run pass as
    // version 1 and lose the edit.
    edited.d = 8;
    const Case cases[] = {
        {"an edited RS", edited, false, "neuron,1,rs,linear\n"},
        {"a preset other than RS", rsn::PresetNeuron(rsn::CellClass::IB), false,
         "neuron,1,ib,linear\n"},
        {"RS changed during the run", rsn::PresetNeuron(rsn::CellClass::RS), true,
         "neuron,3,rs,linear\n"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy of the plain run, so a change pushed for one row can't
        // leak into the next.
        rsn::RunRecord other = run;
        other.neuron = c.start;
        if (c.changes) {
            // The index 0 refers to the entry added to neuronChanges on the following line. Event
            // and entry have to go in together, or the writer would look up a neuron that isn't
            // there.
            other.events.push_back(rsn::RunEvent::Neuron(3, 0));
            other.neuronChanges.push_back(edited);
        }
        const std::string written = rsn::RunFileText(other);
        EXPECT_EQ(written.rfind("rsneuron-run,2\nneuron,1,", 0), 0U) << c.what;
        // For the run changed at step 3 the sought line is neuron,3, while the check before it has
        // already found neuron,1. Such a file therefore carries two full neurons.
        EXPECT_NE(written.find(c.neuronLine), std::string::npos) << c.what << "\n" << written;
        const rsn::RunFileReading back = rsn::ReadRunFile(written);
        ASSERT_TRUE(back.record) << c.what << ": " << back.Message();
        EXPECT_EQ(*back.record, other) << c.what;
    }
}

TEST(RunFile, RefusesEachBadNeuronAtItsLineWithItsReason) {
    // Lines: 1 the header, 2 the neuron, 3..17 its parameters (C on 3, ..., b_above on 17),
    // 18 the state, 19 the current.
    const std::string head = "rsneuron-run,2\n";
    const std::string start = "state,1,-56,0\ncurrent,1,100\n";
    // Swaps the first occurrence of one piece of the good neuron for another and wraps the result
    // into a whole file, so that each row has a single fault. The piece must occur in kLtsNeuron:
    // find would otherwise return npos and replace would throw. The search respects case, which
    // keeps parameter,C apart from parameter,c.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string neuron = kLtsNeuron;
        neuron.replace(neuron.find(from), from.size(), to);
        return head + neuron + start + "end,9\n";
    };
    struct Case {
        std::string text;
        uint64_t line;
        const char* reason; // a part of the reason
    };
    const Case cases[] = {
        {head + start + "end,9\n", 1, "must be followed by the run's neuron"},
        {head, 1, "must be followed by the run's neuron"},
        {head + "# a comment\nparameter,C,100\n", 1, "must be followed by the run's neuron"},
        {with("neuron,1,", "neuron,2,"), 1, "must be followed by the run's neuron"},
        {"rsneuron-run,1\n" + kLtsNeuron, 2, "needs the header 'rsneuron-run,2'"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1\nparameter,C,1\nend,9\n", 4,
         "needs the header 'rsneuron-run,2'"},
        {with("lts,", "LTS,"), 2, "'LTS' is not a neuron's class (rs, ib, ch, lts, fs, tc or rtn)"},
        {with("linear", "quadratic"), 2, "'quadratic' is not a recovery form"},
        {with("lts,linear", "lts"), 2, "neuron needs 3 values, not 2"},
        {with("neuron,1,", "neuron,x,"), 2, "the step 'x' is not a whole number"},
        {with("parameter,vt,-42", "parameter,vt,-42,1"), 6, "parameter needs 2 values, not 3"},
        {with("parameter,vt,-42", "parameter,v_t,-42"), 6, "no parameter named 'v_t'"},
        {with("parameter,vt,-42", "parameter,C,100"), 6,
         "a second value for C in the neuron of "
         "line 2"},
        {with("parameter,vb,0\n", ""), 2, "the neuron has no value for vb"},
        {with("parameter,C,100", "parameter,C,0"), 2, "cannot work: C must be above 0 pF"},
        {with("parameter,tau,1", "parameter,tau,0.3"), 2, "cannot work: tau must be 1, 0.5"},
        {with("parameter,c,-53", "parameter,c,40"), 2, "cannot work: the cut-off vpeak"},
        {with("parameter,a,0.03", "parameter,a,-1"), 2, "cannot work: a must not be below 0"},
        {with("parameter,k,1", "parameter,k,inf"), 4, "k 'inf' is not finite"},
        {with("parameter,u_max,670", "parameter,u_max,-inf"), 15, "u_max '-inf' is not finite"},
        {with("parameter,u_max,670", "parameter,u_max,nan"), 15, "u_max 'nan' is not finite"},
        {with("parameter,d,20", "parameter,d,1e39"), 11, "d '1e39' is beyond float range"},
        {with("parameter,d,20", "parameter,d,twenty"), 11, "d 'twenty' is not a number"},
        {head + kLtsNeuron + "state,1,-56,0\nparameter,C,100\ncurrent,1,100\nend,9\n", 19,
         "a parameter belongs right after its neuron record"},
        {head + kLtsNeuron + kLtsNeuron + start + "end,9\n", 18,
         "a run begins with its state at step 1"},
        {head + kLtsNeuron + start + kLtsNeuron + "end,9\n", 20,
         "the neuron of step 1 comes after its current"},
        {head + kLtsNeuron + start + "state,5,1,2\n" + "neuron,5" + kLtsNeuron.substr(8) +
             "end,9\n",
         21, "the neuron of step 5 comes after its state"},
        {head + kLtsNeuron + start + kFsNeuronAt300 + kFsNeuronAt300 + "end,900\n", 36,
         "a second neuron at step 300"},
        {head + kLtsNeuron + start + kFsNeuronAt300 + "end,299\n", 20,
         "step 300 is beyond the end (299 steps)"},
        {head + kLtsNeuron + start + "rsneuron-run,1\nend,9\n", 20, "a second header"},
        // Protocols: segments only right after the start neuron or after a protocol record.
        {"rsneuron-run,1\npulse,0,5,10\n", 2, "needs the header 'rsneuron-run,2'"},
        {"rsneuron-run,1\nstate,1,-60,0\ncurrent,1,1\nprotocol,3\nend,9\n", 4,
         "needs the header 'rsneuron-run,2'"},
        {head + "pulse,0,5,10\n" + kLtsNeuron, 1, "must be followed by the run's neuron"},
        {head + kLtsNeuron + start + "pulse,0,5,10\nend,9\n", 20,
         "a segment belongs to the run's start"},
        {head + kLtsNeuron + start + "neuron,5" + kLtsNeuron.substr(8) + "pulse,0,5,10\nend,9\n",
         36, "a segment belongs to the run's start"},
        {head + kLtsNeuron + "pulse,0,5,10\nparameter,C,100\n" + start + "end,9\n", 19,
         "a parameter belongs right after its neuron record"},
        {head + kLtsNeuron + "pulse,0,5\n" + start + "end,9\n", 18,
         "a pulse record has 4 fields, not 3"},
        {head + kLtsNeuron + "train,0,5,2,3,1\n" + start + "end,9\n", 18,
         "a pulse's width must lie between 1 ms and the period"},
        {head + kLtsNeuron + "noise,0,5,1,-7\n" + start + "end,9\n", 18,
         "seed '-7' is not a whole number"},
        {head + kLtsNeuron + "sine,0,5,1,10,nan\n" + start + "end,9\n", 18,
         "phase 'nan' is not finite"},
        {head + "neuron,1,lts,linear\nramp,0,5,1,2\n" + start + "end,9\n", 2,
         "the neuron has no value for C"},
        {head + kLtsNeuron + start + "protocol,1\nend,9\n", 20, "from step 2 on"},
        {head + kLtsNeuron + start + "protocol,0\nend,9\n", 20, "the step '0' is not a whole"},
        {head + kLtsNeuron + start + "protocol,5,1\nend,9\n", 20, "protocol needs 1 values"},
        {head + kLtsNeuron + start + "protocol,5\nprotocol,5\nend,9\n", 21,
         "a second protocol at step 5"},
        {head + kLtsNeuron + start + "protocol,6\nprotocol,5\nend,9\n", 21,
         "step 5 comes after step 6"},
        {head + kLtsNeuron + start + "state,5,1,2\nprotocol,5\nend,9\n", 21,
         "the protocol of step 5 comes after its state"},
        {head + kLtsNeuron + start + "protocol,5\n" + "neuron,5" + kLtsNeuron.substr(8) + "end,9\n",
         21, "the neuron of step 5 comes after its protocol"},
        {head + kLtsNeuron + start + "protocol,5\npulse,0,1,1\nstate,6,1,2\npulse,0,1,1\nend,9\n",
         23, "a segment belongs to the run's start"},
        {head + kLtsNeuron + start + "protocol,12\nend,9\n", 20,
         "step 12 is beyond the end (9 steps)"},
        {head + kLtsNeuron + start + "end,9\npulse,0,1,1\n", 21, "a record after the end"},
    };
    for (const Case& c : cases) {
        const rsn::RunFileReading reading = rsn::ReadRunFile(c.text);
        EXPECT_FALSE(reading.record) << c.text;
        // A mismatch prints the whole file and the reader's message, since the rows have no names
        // and are told apart only by their text.
        EXPECT_EQ(reading.line, c.line) << c.text << "\n" << reading.Message();
        EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << c.text << "\n"
                                                                    << reading.Message();
        EXPECT_EQ(reading.reason.find('\n'), std::string::npos) << reading.Message();
    }
}

// A run kept on a lesson's page: version 3, the page right after the header, the rest as in
// version 2 (the regular-spiking neuron written out too).
const std::string kRunOnALessonPage = "rsneuron-run,3\n"
                                      "lesson,2,Rest, and the current that ends it\n"
                                      "neuron,1,rs,linear\n"
                                      "parameter,C,100\nparameter,k,0.7\nparameter,vr,-60\n"
                                      "parameter,vt,-40\nparameter,vpeak,35\nparameter,a,0.03\n"
                                      "parameter,b,-2\nparameter,c,-50\nparameter,d,100\n"
                                      "parameter,tau,1\nparameter,vpeak_u,0\nparameter,c_u,0\n"
                                      "parameter,u_max,inf\nparameter,vb,0\nparameter,b_above,0\n"
                                      "state,1,-60,0\n"
                                      "current,1,51.6\n"
                                      "end,5000\n";

// The title is the last field and runs to the end of its line, so its commas are part of it and
// need no quoting. The lesson belongs to the record but doesn't touch the steps: without it the
// same run falls back to version 1.
TEST(RunFile, VersionThreeKeepsTheLessonPageAndWithoutItARunIsWrittenAsBefore) {
    const rsn::RunFileReading reading = rsn::ReadRunFile(kRunOnALessonPage);
    ASSERT_TRUE(reading.record) << reading.Message();
    rsn::RunRecord run = *reading.record;
    ASSERT_TRUE(run.lesson);
    EXPECT_EQ(run.lesson->page, 2U);
    EXPECT_EQ(run.lesson->title, "Rest, and the current that ends it"); // its commas kept
    EXPECT_EQ(run.events, (std::vector<rsn::RunEvent>{rsn::RunEvent::State(1, -60, 0),
                                                      rsn::RunEvent::Current(1, 51.6F)}));
    EXPECT_EQ(rsn::RunFileText(run), kRunOnALessonPage);

    // A copy that differs in nothing but the page must compare unequal. Otherwise the round trips
    // that compare records would pass even if the page were lost.
    rsn::RunRecord other = run;
    other.lesson->page = 3;
    EXPECT_FALSE(other == run);

    // With the page gone, nothing in the run needs more than version 1: the neuron is the
    // unchanged regular-spiking one, so its sixteen lines disappear from the text too.
    run.lesson.reset();
    EXPECT_EQ(rsn::RunFileText(run), "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,51.6\nend,5000\n");
}

TEST(RunFile, RefusesAMisplacedOrBadLessonPage) {
    // The replacement works on a fresh copy of the good file at each call. As before, the sought
    // piece has to be present, or replace throws.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string text = kRunOnALessonPage;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        uint64_t line;
        const char* reason; // a part of the reason
    } cases[] = {
        {replaced("lesson,2,Rest, and the current that ends it\n", ""), 1,
         "must be followed by the run's lesson page (lesson,PAGE,TITLE)"},
        {"rsneuron-run,3\n", 1, "must be followed by the run's lesson page"},
        {"rsneuron-run,3\n# a comment\nlesson,1,T\n", 1, "must be followed by the run's neuron"},
        {replaced("rsneuron-run,3", "rsneuron-run,2"), 2, "needs the header 'rsneuron-run,3'"},
        {"rsneuron-run,1\nlesson,1,T\n", 2, "needs the header 'rsneuron-run,3'"},
        {replaced("lesson,2,", "lesson,0,"), 2, "the page '0' is not a whole number from 1"},
        {replaced("lesson,2,", "lesson,-2,"), 2, "the page '-2' is not a whole number from 1"},
        {replaced("lesson,2,", "lesson,4294967296,"), 2, "is not a whole number from 1"},
        {replaced("lesson,2,Rest, and the current that ends it", "lesson,2,"), 2,
         "the lesson's title is empty"},
        {replaced("lesson,2,Rest, and the current that ends it", "lesson,2"), 2,
         "lesson needs a page and the lesson's title"},
        {replaced("state,1,-60,0\n", "lesson,2,Again\nstate,1,-60,0\n"), 19,
         "the lesson record comes once, right after the header"},
        {replaced("end,5000\n", "lesson,2,Late\nend,5000\n"), 21,
         "the lesson record comes once, right after the header"},
    };
    for (const auto& c : cases) {
        const rsn::RunFileReading reading = rsn::ReadRunFile(c.text);
        EXPECT_FALSE(reading.record) << c.text;
        EXPECT_EQ(reading.line, c.line) << c.text << "\n" << reading.Message();
        EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << c.text << "\n"
                                                                    << reading.Message();
    }
}

// --- The recorder and the replay.

// A window's runs without the window: the carried step, a sample published per step, and
// between steps whatever a user does (the current changed, a state placed).
class RecordedRun : public ::testing::Test {
protected:
    // The recorder is subscribed before anything is published, so it hears the start of the first
    // run. The model is initialised here for each test, but Start leaves it alone, which lets a
    // later run go on from where an earlier one stopped.
    void SetUp() override {
        rsn::SetUpFpu();
        channel.Subscribe(&recorder);
        model.Initialise();
    }
    // The channel was given the recorder's address, so the recorder is taken off before the
    // fixture's members are destroyed.
    void TearDown() override { channel.Unsubscribe(&recorder); }

    // A start publishes the current and state the model has at that moment. The step count and the
    // expected CSV begin anew with it, so csv describes the latest run and nothing before it.
    void Start() {
        steps = 0;
        csv = "step,I,v,u\n";
        channel.PublishStart(model.I_, model.LastV, model.LastU);
    }
    // The tests change I_ and place states directly on the model, and nothing but the start, the
    // samples and the stop is published. The recorder must therefore find such changes in the
    // samples. That is why a sample carries the state the step began from as well as the one it
    // reached: a placed state shows up as a begin that doesn't match the previous result.
    void Tick() {
        const rsn::StepOutcome outcome = model.CheckedStep();
        ++steps;
        channel.PublishSample({steps, model.I_, outcome.fromV, outcome.fromU, model.NextV,
                               model.NextU, outcome.reset});
        // The line holds the current used in the step and the state after it. This is the format
        // that the replay has to reproduce character for character.
        csv += std::to_string(steps) + ',' + rsn::FloatText(model.I_) + ',' +
               rsn::FloatText(model.NextV) + ',' + rsn::FloatText(model.NextU) + '\n';
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }
    // The replay hands out its text in pieces of whatever size, so they are joined here before
    // anything is compared.
    static std::string ReplayCsv(const rsn::RunRecord& run) {
        std::string text;
        rsn::WriteReplayCsv(run, [&](std::string_view piece) { text += piece; });
        return text;
    }

    rsn::RunChannel channel;
    rsn::RunRecorder recorder;
    rsn::NeuronModel model;
    // Steps count from 1 within a run: Tick raises the counter before publishing, so the first
    // sample is step 1, and the counter's final value is the run's length given to PublishStop.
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
    // The start was published with 10.0100012, but no step was taken with it. The record keeps the
    // current the first step used, so events[1] must say 20.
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
    // The ticks add up to 183 + 100 + 7 + 10000 + 20 = 10310 steps. The 50 steps of the earlier
    // run must not be among them.
    EXPECT_EQ(run.steps, steps);
    // Memory grows with the changes only: start state and current, then 2 states, 3 currents.
    ASSERT_EQ(run.events.size(), 7U);
    EXPECT_EQ(run.events[1], rsn::RunEvent::Current(1, 20));
    // Steps 1 to 183 run at 20 and steps 184 to 283 at 63, so the first placed state takes effect
    // at step 284. Seven steps later the second one falls on step 291, together with the new
    // current. There the state comes first and the current second, which is the order the file
    // demands.
    EXPECT_EQ(run.events[3], rsn::RunEvent::State(284, 30, -5));
    EXPECT_EQ(run.events[4], rsn::RunEvent::State(291, -70, 2));
    EXPECT_EQ(run.events[5], rsn::RunEvent::Current(291, 0.07F));

    const rsn::RunFileReading reading = rsn::ReadRunFile(rsn::RunFileText(run));
    ASSERT_TRUE(reading.record) << reading.Message();
    EXPECT_EQ(*reading.record, run);
    // The replay starts from the record read back from text and has to give the CSV gathered live.
    // That fails if the file loses even the last bit of a number, because the difference would be
    // carried on through the following steps.
    EXPECT_EQ(ReplayCsv(*reading.record), csv);
}

TEST_F(RecordedRun, TheLessonPageShownGoesWithTheRunIntoItsFile) {
    // SetLessonPage takes the title first and the page second, whereas LessonPage holds the page
    // first and the title second. The file follows the order of LessonPage.
    recorder.SetLessonPage("The rebound burst", 2);
    Start();
    Ticks(5);
    channel.PublishStop(steps);
    ASSERT_TRUE(recorder.Record().lesson);
    EXPECT_EQ(*recorder.Record().lesson, (rsn::LessonPage{2, "The rebound burst"}));
    const std::string text = rsn::RunFileText(recorder.Record());
    // Cutting at the first "neuron," leaves the header and the lesson line, which shows that the
    // page stands directly before the neuron.
    EXPECT_EQ(text.substr(0, text.find("neuron,")), "rsneuron-run,3\nlesson,2,The rebound burst\n");
    const rsn::RunFileReading reading = rsn::ReadRunFile(text);
    ASSERT_TRUE(reading.record) << reading.Message();
    EXPECT_EQ(*reading.record, recorder.Record());

    // Another page shown: the kept run is saved with it; none shown: the run is as any other.
    recorder.SetLessonPage("The rebound burst", 1);
    // The page is changed after the run has stopped, with no new run in between. The kept record
    // must follow it, so the lesson is not fixed when the run ends.
    EXPECT_EQ(recorder.Record().lesson->page, 1U);
    recorder.ClearLessonPage();
    EXPECT_FALSE(recorder.Record().lesson);
    // The first 15 characters are exactly the version 1 header with its newline: 14 characters and
    // the line end.
    EXPECT_EQ(rsn::RunFileText(recorder.Record()).substr(0, 15), "rsneuron-run,1\n");
    Start();
    Ticks(5);
    channel.PublishStop(steps);
    EXPECT_FALSE(recorder.Record().lesson);
}

// The same rule as in the recorder's own test, but driven through RunCore, so it also shows that
// the core passes the page on to its recorder. Start state and current come from the core: its
// default state of -60 and 0, and the 70 set before the start.
TEST(LessonPages, TheRunCoreKeepsThePageShownWithTheRunsItRecords) {
    rsn::SetUpFpu();
    rsn::RunCore core;
    core.SetLessonPage("Integrators and resonators", 4);
    core.SetCurrent(70);
    core.Start();
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(core.Step().stepped);
    }
    core.Stop();
    EXPECT_EQ(core.Recorder().Record().lesson, (rsn::LessonPage{4, "Integrators and resonators"}));
    core.ClearLessonPage();
    EXPECT_FALSE(core.Recorder().Record().lesson);
    EXPECT_EQ(rsn::RunFileText(core.Recorder().Record()),
              "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,70\nend,3\n");
}

// No stop is published here. The record must be complete after any sample, so 30 + 12 steps give
// 42 at once, and what has run so far can be saved or replayed in the middle of a run.
TEST_F(RecordedRun, WhileRunningTheRecordReachesNowAndReplaysSoFar) {
    Start();
    Ticks(30);
    model.I_ = 40;
    Ticks(12);
    EXPECT_TRUE(recorder.Running());
    EXPECT_EQ(recorder.Record().steps, 42U);
    EXPECT_EQ(ReplayCsv(recorder.Record()), csv);
}

// --- The neuron through the run core: told to the recorder, kept, played back.

// Follows a run core's samples as CSV text.
class CsvFollower : public rsn::RunFollower {
public:
    // The text is emptied at each start, so one follower can stay subscribed over several runs and
    // holds the latest. The columns have to match those of AppendCsvLine, because the two texts
    // are compared as whole strings.
    void RunStarted(float /*I*/, float /*v*/, float /*u*/) override { csv = "step,I,v,u\n"; }
    void Stepped(const rsn::RunSample& sample) override {
        csv += std::to_string(sample.step) + ',' + rsn::FloatText(sample.I) + ',' +
               rsn::FloatText(sample.v) + ',' + rsn::FloatText(sample.u) + '\n';
    }
    std::string csv;
};

// What the hand-stepped model does after each step, as CSV text.
void AppendCsvLine(std::string& csv, uint64_t step, const rsn::NeuronModel& model) {
    csv += std::to_string(step) + ',' + rsn::FloatText(model.I_) + ',' +
           rsn::FloatText(model.NextV) + ',' + rsn::FloatText(model.NextU) + '\n';
}

// Four ways to the same trajectory are compared: the model stepped by hand, a live run core, a
// headless replay of the file, and another run core that plays the record. The hand-stepped text
// is the yardstick for the other three, so a failure names the path that strays.
TEST(NeuronChanges, AreRecordedAtTheirStepAndReplayAsTheModelSteppedByHand) {
    rsn::SetUpFpu();
    rsn::NeuronModel fast = rsn::PresetNeuron(rsn::CellClass::FS);
    // The preset's d is 0 for this class. With 40 the neuron is no preset any more, so a record
    // that kept merely the class name would replay differently.
    fast.d = 40; // an edited fast-spiking neuron: a spike leaves some adaptation
    const rsn::NeuronModel lowThreshold = rsn::PresetNeuron(rsn::CellClass::LTS);

    // By hand: the low-threshold neuron at 100 pA; from step 301 the edited fast-spiking one,
    // from step 501 at 300 pA; placed at (-70, 5) before step 701.
    std::string expected = "step,I,v,u\n";
    rsn::NeuronModel hand = rsn::NeuronModel::StartingAt(lowThreshold, 100, -56, 0);
    for (uint64_t step = 1; step <= 900; ++step) {
        // Changes are made before the step whose number they bear, here and in the loop over the
        // core. Moving them after the step would shift each event by one. At step 301 the
        // parameters alone are handed over, and the state and the 100 pA go on.
        if (step == 301) {
            hand.TakeParameters(fast);
        }
        if (step == 501) {
            hand.I_ = 300;
        }
        if (step == 701) {
            hand.PlaceState(-70, 5);
        }
        hand.CheckedStep();
        AppendCsvLine(expected, step, hand);
    }

    // The same through the run core, as the window drives it.
    rsn::RunCore core;
    CsvFollower live;
    core.Channel().Subscribe(&live);
    core.SetNeuron(lowThreshold);
    core.SetCurrent(100);
    core.PlaceState(-56, 0);
    core.Start();
    for (uint64_t step = 1; step <= 900; ++step) {
        if (step == 301) {
            core.SetNeuron(fast);
        }
        if (step == 501) {
            core.SetCurrent(300);
        }
        if (step == 701) {
            core.PlaceState(-70, 5);
        }
        // A step not taken ends the test at once and names its number, rather than leaving a long
        // text that differs somewhere.
        ASSERT_TRUE(core.Step().stepped) << step;
    }
    core.Stop();
    core.Channel().Unsubscribe(&live);
    // The two texts are compared inside ASSERT_TRUE because ASSERT_EQ would print both, about 900
    // lines each, when they differ.
    ASSERT_TRUE(live.csv == expected) << "the live run differs from the model stepped by hand";

    const rsn::RunRecord& run = core.Recorder().Record();
    // Five events cover 900 steps. The neuron change at step 301 brings no state or current event
    // with it, since neither was altered there.
    EXPECT_EQ(run.events, (std::vector<rsn::RunEvent>{
                              rsn::RunEvent::State(1, -56, 0), rsn::RunEvent::Current(1, 100),
                              rsn::RunEvent::Neuron(301, 0), rsn::RunEvent::Current(501, 300),
                              rsn::RunEvent::State(701, -70, 5)}));
    EXPECT_TRUE(rsn::SameNeuron(run.neuron, lowThreshold));
    ASSERT_EQ(run.neuronChanges.size(), 1U);
    EXPECT_TRUE(rsn::SameNeuron(run.neuronChanges[0], fast));

    // Through the file and back, then replayed headless and played by another run core.
    const rsn::RunFileReading reading = rsn::ReadRunFile(rsn::RunFileText(run));
    ASSERT_TRUE(reading.record) << reading.Message();
    EXPECT_EQ(*reading.record, run);
    std::string replayed;
    rsn::WriteReplayCsv(*reading.record, [&](std::string_view piece) { replayed += piece; });
    EXPECT_TRUE(replayed == expected) << "the replay differs from the model stepped by hand";

    rsn::RunCore player; // starts as the regular-spiking neuron: the run brings its own
    CsvFollower played;
    player.Channel().Subscribe(&played);
    // Arm hands over the record before Start, so the played run begins with the record's neuron,
    // state and current. Nothing is set on the player by hand.
    player.Arm(*reading.record);
    player.Start();
    rsn::StepReport report;
    // The report of the last recorded step says playedToEnd, and that step still counts as
    // stepped. The assertion inside also keeps the loop from running for ever should the player
    // refuse a step.
    while (!report.playedToEnd) {
        report = player.Step();
        ASSERT_TRUE(report.stepped);
    }
    player.Stop();
    player.Channel().Unsubscribe(&played);
    EXPECT_TRUE(played.csv == expected) << "the played run differs from the model stepped by hand";
    EXPECT_TRUE(rsn::SameNeuron(player.Model(), fast)); // left as the run left it
    EXPECT_EQ(player.Recorder().Record(), run);         // a played run records as itself
}

// A setting counts once a step has been taken with it. Traced: step 1 uses edited, steps 2 and 3
// use edited again after detours through other, and step 4 uses other. Out of seven calls of
// SetNeuron in the first run, the record keeps a start neuron and one change.
TEST(NeuronChanges, TheRecorderKeepsOnlyWhatTheStepsUsed) {
    rsn::SetUpFpu();
    const rsn::NeuronModel regular = rsn::PresetNeuron(rsn::CellClass::RS);
    rsn::NeuronModel edited = regular;
    edited.d = 8;
    rsn::NeuronModel other = regular;
    other.d = 9;

    rsn::RunCore core;
    core.Start();
    core.SetNeuron(edited); // before the first step: the run's start neuron
    core.Step();
    core.SetNeuron(other); // twice before one step: the last counts
    core.SetNeuron(edited);
    core.Step();
    core.SetNeuron(other); // and back again before the step: nothing changed
    core.SetNeuron(edited);
    core.Step();
    core.SetNeuron(other);
    core.Step();
    // This has to be a copy. A reference would follow the recorder, and the comparison after the
    // next SetNeuron would then hold the record against itself.
    const rsn::RunRecord during = core.Recorder().Record();
    core.SetNeuron(regular); // after the last step taken: not in the record yet
    EXPECT_EQ(core.Recorder().Record(), during);
    core.Stop();

    // The start neuron is edited and not the regular one the core began with, because it was
    // replaced before step 1. The single change is at step 4 and points to other.
    rsn::RunRecord expected{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 0),
                             rsn::RunEvent::Neuron(4, 0)},
                            4,
                            edited,
                            {other}};
    EXPECT_EQ(core.Recorder().Record(), expected);

    // Set while stopped, the neuron is the next run's start; the same parameters set again are
    // no change, and a run of the unchanged regular-spiking neuron is kept as version 1.
    core.Start();
    // The regular neuron was already set after step 4 of the run before, so this sets equal
    // parameters again. The recorder has to compare values and not count calls, or the run would
    // get a change and lose its version 1 form.
    core.SetNeuron(regular);
    core.Step();
    core.Step();
    core.Stop();
    const rsn::RunRecord& plain = core.Recorder().Record();
    EXPECT_TRUE(plain.PlainRs());
    // The two events are the state and the current at step 1, the least that a run can have.
    EXPECT_EQ(plain.events.size(), 2U);
    EXPECT_EQ(rsn::RunFileText(plain).rfind("rsneuron-run,1\n", 0), 0U);
}

// --- The protocol through the run core: recorded as the holding current and the protocol, kept,
// replayed and played back.

rsn::Segment Pulse(uint32_t start, uint32_t duration, float amplitude) {
    // The kind is left at its default, so callers that want another one set it on the result, as
    // Noise and the train in the test below do.
    rsn::Segment pulse;
    pulse.start = start;
    pulse.duration = duration;
    pulse.amplitude = amplitude;
    return pulse;
}

rsn::Segment Noise(uint32_t start, uint32_t duration, float sd, uint64_t seed) {
    // Noise shares the fields of a pulse, and its standard deviation goes in as the amplitude. The
    // seed makes the noise repeatable: the same seed must give the same currents by hand, live and
    // in the replay.
    rsn::Segment noise = Pulse(start, duration, sd);
    noise.kind = rsn::Segment::Kind::Noise;
    noise.seed = seed;
    return noise;
}

// What is recorded is the cause and not the result: the holding current, and the protocol with its
// seed. Were the total current recorded, noise would give an event at nearly every step, and a
// replay that adds the protocol would add it twice.
TEST(ProtocolRuns, AreRecordedWithTheHoldingCurrentAndReplayAsTheModelSteppedByHand) {
    rsn::SetUpFpu();
    const rsn::NeuronModel tc = rsn::PresetNeuron(rsn::CellClass::TC);
    // A hyperpolarising pre-pulse in noise; from step 301 a train of pulses at once; from step
    // 451 no protocol.
    const rsn::Protocol prePulse{{Pulse(100, 120, -1200), Noise(0, 600, 20, 3)}};
    // The duration is passed as 0 because a train's extent follows from its period and count: 4 x
    // 25 = 100 from its start at 300. It is thus over before the protocol is taken away at step
    // 451.
    rsn::Segment train = Pulse(300, 0, 400);
    train.kind = rsn::Segment::Kind::Train;
    train.width = 5;
    train.period = 25;
    train.count = 4;
    const rsn::Protocol trains{{train}};
    const rsn::Protocol none;

    // By hand: each step's current the protocol's on top of the holding current.
    std::string expected = "step,I,v,u\n";
    rsn::NeuronModel hand = rsn::NeuronModel::StartingAt(tc, 0, -60, 0);
    float holding = 0;
    const rsn::Protocol* protocol = &prePulse;
    for (uint64_t step = 1; step <= 600; ++step) {
        // The holding current changes once under the pre-pulse protocol and once with no protocol.
        // This shows that it is kept apart from the protocol and goes on when the protocol is
        // exchanged.
        holding = step == 251 ? 40.0F : step == 501 ? 60.0F : holding;
        // The pointer refers to the protocols declared above, which outlive the loop. From step
        // 451 it points to the empty one, and the line that sets I_ then takes the holding current
        // as it is.
        protocol = step == 301 ? &trains : step == 451 ? &none : protocol;
        if (step == 351) {
            hand.PlaceState(-75, 2);
        }
        hand.I_ = protocol->Empty() ? holding : protocol->CurrentAt(holding, step);
        hand.CheckedStep();
        AppendCsvLine(expected, step, hand);
    }

    rsn::RunCore core;
    CsvFollower live;
    core.Channel().Subscribe(&live);
    core.SetNeuron(tc);
    core.PlaceState(-60, 0);
    // With false the protocol is meant for the next run, which is the one about to start. During
    // the run, true puts a protocol into force with the coming step.
    core.SetProtocol(prePulse, false);
    core.Start();
    for (uint64_t step = 1; step <= 600; ++step) {
        if (step == 251 || step == 501) {
            core.SetCurrent(step == 251 ? 40 : 60);
        }
        if (step == 301 || step == 451) {
            core.SetProtocol(step == 301 ? trains : none, true);
        }
        if (step == 351) {
            core.PlaceState(-75, 2);
        }
        if (step == 400) {
            core.SetProtocol(prePulse, false); // the next run's: not this one's
        }
        ASSERT_TRUE(core.Step().stepped) << step;
    }
    core.Stop();
    core.Channel().Unsubscribe(&live);
    ASSERT_TRUE(live.csv == expected) << "the live run differs from the model stepped by hand";

    const rsn::RunRecord& run = core.Recorder().Record();
    // The protocol of the start makes no event and is found in run.protocol. The changes at 301
    // and 451 refer to entries 0 and 1 of protocolChanges. The call at step 400 with false leaves
    // no trace here, as it didn't concern the running run.
    EXPECT_EQ(run.events, (std::vector<rsn::RunEvent>{
                              rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 0),
                              rsn::RunEvent::Current(251, 40), rsn::RunEvent::Protocol(301, 0),
                              rsn::RunEvent::State(351, -75, 2), rsn::RunEvent::Protocol(451, 1),
                              rsn::RunEvent::Current(501, 60)}));
    EXPECT_TRUE(rsn::SameProtocol(run.protocol, prePulse));
    ASSERT_EQ(run.protocolChanges.size(), 2U);
    EXPECT_TRUE(rsn::SameProtocol(run.protocolChanges[0], trains));
    EXPECT_TRUE(run.protocolChanges[1].Empty());

    const rsn::RunFileReading reading = rsn::ReadRunFile(rsn::RunFileText(run));
    ASSERT_TRUE(reading.record) << reading.Message();
    EXPECT_EQ(*reading.record, run);
    std::string replayed;
    rsn::WriteReplayCsv(*reading.record, [&](std::string_view piece) { replayed += piece; });
    EXPECT_TRUE(replayed == expected) << "the replay differs from the model stepped by hand";

    // Played by a run core whose own protocol is another: the run brings its protocol, and the
    // protocol is added once.
    rsn::RunCore player;
    // The player gets a protocol and a current of its own that differ from the record's. If either
    // survived Arm, the played CSV would depart from the expected one.
    player.SetProtocol(trains, false);
    player.SetCurrent(25);
    CsvFollower played;
    player.Channel().Subscribe(&played);
    player.Arm(*reading.record);
    // Arm alone already replaces the protocol for the next run, so the record's protocol is
    // visible before Start.
    EXPECT_TRUE(rsn::SameProtocol(player.NextProtocol(), prePulse));
    player.Start();
    rsn::StepReport report;
    while (!report.playedToEnd) {
        report = player.Step();
        ASSERT_TRUE(report.stepped);
    }
    player.Stop();
    player.Channel().Unsubscribe(&played);
    EXPECT_TRUE(played.csv == expected) << "the played run differs from the model stepped by hand";
    EXPECT_TRUE(player.ActiveProtocol().Empty()); // left as the run left it
    EXPECT_EQ(player.Recorder().Record(), run);   // a played run records as itself
}

// The replay reports a fault as the simulator does: the steps before it, then the error.
TEST(Replay, AFaultEndsTheCsvAfterTheStepsBeforeIt) {
    rsn::SetUpFpu();
    // A potential of 1e21 squared is 1e42, beyond the largest float of about 3.4e38, so step 5000
    // fails. The run is 6000 steps long, so it is the fault and not the end that stops the replay.
    const rsn::RunRecord run{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 10),
                              rsn::RunEvent::State(5000, 1e21F, 0)},
                             6000};
    std::string text;
    EXPECT_ANY_THROW(rsn::WriteReplayCsv(run, [&](std::string_view piece) { text += piece; }));
    // One header line and steps 1 to 4999 make 5000 line ends. The sink must have been given these
    // before the exception leaves WriteReplayCsv.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4999);
    // The text ends in a newline, so the search for the previous one starts at size - 2. One past
    // it is the start of the last line, whose first five characters must be the step number and
    // its comma.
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
    // Two starts with different capacitances put the fault at different places in a batch, so the
    // result doesn't hang on a single lucky position.
    for (const Case c : {Case{-39, 1e4F}, Case{-30, 1e5F}}) {
        rsn::NeuronModel start = rsn::NeuronModel::StartingAt(0, c.v0, 0);
        start.vpeak = std::numeric_limits<float>::max();
        start.C = c.capacitance;

        std::string expected = "step,I,v,u\n";
        rsn::NeuronModel alone = start;
        uint64_t faultStep = 0;
        // The model is stepped alone until it throws, which finds the number of the faulting step
        // instead of fixing it in the test. Lines are added after a successful step, so expected
        // ends with the step before the fault.
        for (uint64_t step = 1; faultStep == 0; ++step) {
            try {
                alone.CheckedStep();
            } catch (const rsn::Exception&) {
                faultStep = step;
                break;
            }
            rsn::AppendInteger(expected, step);
            // The current is 0 throughout, as the start was made with it and nothing changes it,
            // so it's written as fixed text.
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
        // Far more steps are asked for than the model can take, so the call can end only through
        // the exception. EOverflow is named here, where the test above accepts any exception.
        EXPECT_THROW(rsn::WriteTrajectoryCsv(start, faultStep + 5000,
                                             [&](std::string_view piece) { text += piece; }),
                     rsn::EOverflow)
            << c.v0;
        // The header and faultStep - 1 steps together make faultStep line ends.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), faultStep) << c.v0;
        EXPECT_TRUE(text == expected) << c.v0 << ": the CSV differs from the single steps'";
    }
}

// A sink that takes only the resetting steps sees the same resets as one that takes every
// step: over batches and runs of steps, for every form of the step, and up to a fault, which both
// throw after the same steps.
struct ResetRecorder {
    std::vector<uint64_t> steps;
    size_t committed = 0;
    void Step(uint64_t n, float /*current*/, const rsn::StepResult& step) {
        if (step.reset) {
            steps.push_back(n);
        }
    }
    void Commit() { committed = steps.size(); }
    void Drop() { steps.resize(committed); }
};
struct ResetsOnlyRecorder : ResetRecorder {
    // The inherited Step stays available, but this sink is meant to be told of resets through
    // Reset alone. If both were called for a resetting step, its number would be listed twice and
    // differ from the other sink's list. Commit and Drop work on the same list unchanged.
    void Reset(uint64_t n) { steps.push_back(n); }
};

TEST(RunSteps, ASinkOfResetsOnlySeesTheResetsOfEveryStep) {
    rsn::SetUpFpu();
    struct Case {
        std::string name;
        rsn::NeuronModel start;
        uint64_t steps;
    };
    std::vector<Case> cases;
    for (const rsn::CellPreset& preset : rsn::CellPresets()) {
        // Near the top of its range, where it fires all along.
        const rsn::NeuronModel neuron = rsn::PresetNeuron(preset.cell);
        cases.push_back(
            {std::string(preset.key),
             rsn::NeuronModel::StartingAt(neuron, preset.current.ValueAt(900), neuron.vr, 0),
             3 * rsn::kFaultCheckBatch + 77});
    }
    // A fault deep in a batch (the potential climbs to an overflow, with no cut-off in reach).
    rsn::NeuronModel overflowing = rsn::NeuronModel::StartingAt(0, -39, 0);
    // With the cut-off at the largest float there is no reset to bring the potential down again,
    // so it climbs until it overflows within the 20000 steps.
    overflowing.vpeak = std::numeric_limits<float>::max();
    overflowing.C = 1e4F;
    cases.push_back({"overflow", overflowing, 20000});
    for (const Case& c : cases) {
        ResetRecorder every;
        ResetsOnlyRecorder resetsOnly;
        // Both models are copies of the same start, because RunSteps moves the model on and the
        // second sink must not begin where the first one ended.
        rsn::NeuronModel forEvery = c.start;
        rsn::NeuronModel forResets = c.start;
        std::string everyError;
        std::string resetsError;
        try {
            // The exception is caught and its message kept, so the lists and the final states can
            // still be compared after a fault. An empty message stands for a run that ended
            // normally.
            rsn::RunSteps(forEvery, 1, c.steps, every);
        } catch (const rsn::Exception& error) {
            everyError = error.Message();
        }
        try {
            rsn::RunSteps(forResets, 1, c.steps, resetsOnly);
        } catch (const rsn::Exception& error) {
            resetsError = error.Message();
        }
        EXPECT_EQ(resetsOnly.steps, every.steps) << c.name;
        EXPECT_EQ(resetsError, everyError) << c.name;
        // The state the model is left with must match to the bit too, after a fault as well as
        // after a full run, since a caller may go on from it.
        EXPECT_EQ(std::bit_cast<uint32_t>(forResets.LastV), std::bit_cast<uint32_t>(forEvery.LastV))
            << c.name;
        EXPECT_EQ(std::bit_cast<uint32_t>(forResets.LastU), std::bit_cast<uint32_t>(forEvery.LastU))
            << c.name;
        // These checks keep the comparison from passing on nothing: two empty lists or two missing
        // errors would be equal as well. The overflow case must really fail, and the presets must
        // really fire.
        if (c.name == "overflow") {
            EXPECT_FALSE(everyError.empty());
        } else {
            EXPECT_GT(every.steps.size(), 10U) << c.name;
        }
    }
}

} // namespace
