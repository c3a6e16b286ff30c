// A protocol's segments as text: hand-written records read as meant, every kind written and read
// back to the bit, and bad records refused with their reason.

#include "record/record_text.h"
#include "record/segment_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace rsn {
namespace {

// Each test sends a comma-separated line through Read, which splits it into fields and hands them
// to the segment reader. The tests then look at the reading's segment or, where there is none, at
// its reason. The round trip begins with segments built in code and compares what comes back with
// what was written. The tests share no state, so they can run in any order.
SegmentReading Read(std::string_view line) {
    const auto fields = RecordFields(line);
    return ReadSegmentRecord(fields);
}

TEST(SegmentText, HandWrittenRecordsReadAsMeant) {
    const SegmentReading train = Read("train,200,5,25,8,-12.5");
    ASSERT_TRUE(train.segment) << train.reason;
    EXPECT_EQ(train.segment->kind, Segment::Kind::Train);
    EXPECT_EQ(train.segment->start, 200U);
    EXPECT_EQ(train.segment->width, 5U);
    EXPECT_EQ(train.segment->period, 25U);
    EXPECT_EQ(train.segment->count, 8U);
    EXPECT_EQ(train.segment->amplitude, -12.5F);

    // The seed is 2^64 - 1, the largest 64-bit unsigned value: a detour through a double would
    // round it to 2^64.
    const SegmentReading noise = Read("noise,0,1000,2.5,18446744073709551615");
    ASSERT_TRUE(noise.segment) << noise.reason;
    EXPECT_EQ(noise.segment->seed, 18446744073709551615ULL);
    EXPECT_EQ(noise.segment->amplitude, 2.5F);

    const SegmentReading ramp = Read("ramp,10,90,0.1,70");
    ASSERT_TRUE(ramp.segment) << ramp.reason;
    EXPECT_EQ(ramp.segment->from, 0.1F); // the float nearest 0.1
    EXPECT_EQ(ramp.segment->to, 70.0F);
}

TEST(SegmentText, EveryKindReadsBackToTheBit) {
    Segment pulse{.kind = Segment::Kind::Step, .start = 3, .duration = 7, .amplitude = 0.1F};
    // Width equal to the period is the upper limit the reader accepts.
    Segment train{.kind = Segment::Kind::Train,
                  .start = 0,
                  .amplitude = 1e-7F,
                  .width = 1,
                  .period = 1,
                  .count = 100000000U};
    // The ends lie near the limits of a normal float, so the text needs an exponent and enough
    // digits to give the same bits.
    Segment ramp{.kind = Segment::Kind::Ramp,
                 .start = 99999999,
                 .duration = 1,
                 .from = -3e38F,
                 .to = 1.17549435e-38F};
    // The phase is the last float below 360, which itself is refused; text rounded to 360 would
    // not read back.
    Segment sine{.kind = Segment::Kind::Sine,
                 .start = 5,
                 .duration = 100,
                 .amplitude = 33.3F,
                 .frequency = 999.999F,
                 .phase = 359.99997F};
    Segment noise{
        .kind = Segment::Kind::Noise, .start = 1, .duration = 2, .amplitude = 0, .seed = 42};
    for (const Segment& segment : {pulse, train, ramp, sine, noise}) {
        const std::string text = SegmentRecord(segment);
        const SegmentReading reading = Read(text);
        // Stops the test here, since the next lines dereference the segment.
        ASSERT_TRUE(reading.segment) << text << ": " << reading.reason;
        // Equal text covers the fields that a kind writes, such as a ramp's ends; the amplitude is
        // also compared by its bits, since == takes 0 and -0 as equal.
        EXPECT_EQ(SegmentRecord(*reading.segment), text);
        EXPECT_EQ(std::bit_cast<uint32_t>(reading.segment->amplitude),
                  std::bit_cast<uint32_t>(segment.amplitude))
            << text;
    }
}

TEST(SegmentText, BadRecordsRefusedWithTheirReason) {
    // The field counts include the kind. Numbers too large for their field get the same reason as
    // malformed ones: 4294967296 is 2^32, one past a 32-bit start, and the refused seed is 2^64.
    const struct {
        const char* line;
        const char* reason;
    } refused[] = {
        {"pulse,0,10", "a pulse record has 4 fields, not 3"},
        {"pulse,0,10,5,6", "a pulse record has 4 fields, not 5"},
        {"pulse,-1,10,5", "start '-1' is not a whole number"},
        {"pulse,0,1e3,5", "duration '1e3' is not a whole number"},
        {"pulse,0,10,abc", "amplitude 'abc' is not a number"},
        {"pulse,0,10,inf", "amplitude 'inf' is not finite"},
        {"pulse,0,0,5", "the duration must be at least 1 ms"},
        {"train,0,0,10,3,5", "a pulse's width must lie between 1 ms and the period"},
        {"train,0,5,10,0,5", "a train needs at least one pulse and a period above 0 ms"},
        {"sine,0,100,5,-2,0", "a sine's frequency must lie between 0 and 1000 Hz"},
        {"sine,0,100,5,2,360", "a sine's phase must lie from 0 up to 360 degrees"},
        {"noise,0,100,-1,7", "the noise's standard deviation must not be below 0 pA"},
        {"noise,0,100,1,18446744073709551616", "seed '18446744073709551616' is not a whole number"},
        {"ramp,4294967296,1,0,1", "start '4294967296' is not a whole number"},
        {"burst,0,1,2", "not a segment"},
    };
    for (const auto& bad : refused) {
        const SegmentReading reading = Read(bad.line);
        // Nothing dereferences the segment here, so a failure lets the remaining rows run.
        EXPECT_FALSE(reading.segment) << bad.line;
        EXPECT_EQ(reading.reason, bad.reason) << bad.line;
    }
}

} // namespace
} // namespace rsn
