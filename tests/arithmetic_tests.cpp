// The software arithmetic against the x87 unit, operation by operation and over whole steps:
// identical bits and identical fault flags. The operands are drawn to hit the hard cases: ties
// and near-ties of the 64-bit rounding and of the float store, results at the edges of the
// float range (overflow, subnormals), huge and tiny operands, cancellation, zeros of both signs,
// infinities and NaNs. RSNEURON_DIFFERENTIAL_PAIRS sets the pairs per operation (default
// 200,000; the full check uses 100,000,000 or more).
#include "model/cell.h"
#include "model/extended.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/neuron_step.h"
#include "model/protocol.h"
#include "model/protocol_terms.h"
#include "model/slider_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace rsn {
namespace {

#if LDBL_MANT_DIG == 64

uint64_t PairsPerOperation() {
    const char* text = std::getenv("RSNEURON_DIFFERENTIAL_PAIRS");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 200'000;
}

// The x87 result's faults as SoftFault bits.
unsigned HardwareFaults() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((raised & FE_INVALID) != 0 ? kSoftInvalid : 0U) |
           ((raised & FE_DIVBYZERO) != 0 ? kSoftDivByZero : 0U) |
           ((raised & FE_OVERFLOW) != 0 ? kSoftOverflow : 0U);
}

void ClearBoth() {
    std::feclearexcept(FE_ALL_EXCEPT);
    SoftFaultFlags() = 0;
}

// The bits of an x87 value: sign, 15-bit exponent, 64-bit significand. NaNs are one class:
// both arithmetics flag the same fault for them, and the model carries nothing after a fault.
struct Bits {
    bool nan = false;
    bool sign = false;
    int exponent = 0; // unbiased, of the leading bit
    uint64_t significand = 0;
    bool operator==(const Bits&) const = default;
};

Bits Of(long double x) {
    if (std::isnan(x)) {
        return Bits{true, false, 0, 0};
    }
    Bits bits;
    bits.sign = std::signbit(x);
    if (x == 0 || std::isinf(x)) {
        bits.exponent = x == 0 ? 0 : 1 << 20;
        return bits;
    }
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(x), &exponent); // [0.5, 1)
    bits.exponent = exponent - 1;
    bits.significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
    return bits;
}

Bits Of(const SoftExtended& x) {
    const auto& raw = x.Raw();
    using Backend = SoftExtended::Backend;
    if (raw.exponent() == Backend::exponent_nan) {
        return Bits{true, false, 0, 0};
    }
    Bits bits;
    bits.sign = raw.sign();
    if (raw.exponent() == Backend::exponent_zero || raw.exponent() == Backend::exponent_infinity) {
        bits.exponent = raw.exponent() == Backend::exponent_zero ? 0 : 1 << 20;
        return bits;
    }
    bits.exponent = raw.exponent();
    bits.significand = *raw.bits().limbs();
    return bits;
}

std::string Text(long double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%La", x);
    return buffer;
}

std::string FloatBits(float x) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", std::bit_cast<uint32_t>(x));
    return buffer;
}

// Float and extended operands, most of them near something hard.
class OperandSource {
public:
    explicit OperandSource(uint64_t seed) : random_(seed) {}

    float Float() {
        switch (Below(12)) {
        case 0: // any bit pattern: NaNs, infinities, subnormals included
            return std::bit_cast<float>(static_cast<uint32_t>(random_()));
        case 1: // subnormal or near the smallest normal
            return std::bit_cast<float>(
                static_cast<uint32_t>(Below(0x01000000) | (Below(2) << 31)));
        case 2: // near the largest finite
            return Signed(
                std::bit_cast<float>(0x7F7FFFFFU - static_cast<uint32_t>(Below(1 << 20))));
        case 3: // small integers and halves, where exact ties live
            return Signed(static_cast<float>(Below(512)) / static_cast<float>(1U << Below(4)));
        case 4:
            return Special();
        default: // the model's own scale: potentials, recoveries, currents, parameters
            return std::ldexp(Signed(Unit()), static_cast<int>(Below(40)) - 20);
        }
    }

    // An extended operand as intermediates of the step are made: float, or rounded products
    // and sums of floats, or a value near something hard; huge and tiny exponents included.
    long double Extended(long double other) {
        switch (Below(10)) {
        case 0:
            return Float();
        case 1: { // cancellation: close to the other operand
            const long double ulp = std::ldexp(1.0L, Exponent(other) - 63);
            return std::isfinite(other) ? other + ulp * static_cast<long double>(Jitter()) : 1.0L;
        }
        case 2: // a float tie: 24 significant bits, then exactly half an ulp, a bit more or less
            return TieFor(24);
        case 3: // a tie of the 64-bit rounding once multiplied or added: few significant bits
            return std::ldexp(static_cast<long double>(random_() | 1U), Spread());
        case 4: // huge or tiny: near the ends of the 15-bit exponent
            return std::ldexp(Signed(1.0L + static_cast<long double>(Unit())),
                              Below(2) != 0 ? 16383 - static_cast<int>(Below(300))
                                            : -16382 + static_cast<int>(Below(300)));
        case 5: // near the float overflow and subnormal thresholds
            return std::ldexp(Signed(1.0L + static_cast<long double>(Unit()) / 1024),
                              Below(2) != 0 ? 127 + static_cast<int>(Below(3)) - 1
                                            : -150 + static_cast<int>(Below(28)));
        default: { // products of floats, as the step makes them
            const long double product =
                static_cast<long double>(Float()) * static_cast<long double>(Float());
            return Below(2) != 0 ? product : product * static_cast<long double>(Float());
        }
        }
    }

    // A value whose rounding to `bits` significant bits is exactly a tie, or one 64-bit ulp off.
    long double TieFor(int bits) {
        const uint64_t kept = (random_() | (1ULL << 63)) & ~((1ULL << (64 - bits)) - 1);
        const uint64_t half = 1ULL << (63 - bits);
        const uint64_t significand = kept | half;
        const uint64_t nudged = significand + static_cast<uint64_t>(Jitter());
        const int exponent = Below(3) == 0 ? -126 - static_cast<int>(Below(26)) // subnormal
                                           : static_cast<int>(Below(250)) - 125;
        return Signed(std::ldexp(static_cast<long double>(nudged), exponent - 63));
    }

    uint64_t Below(uint64_t n) { return random_() % n; }

private:
    float Unit() { return static_cast<float>(random_() >> 40) / static_cast<float>(1 << 24); }
    int64_t Jitter() { return static_cast<int64_t>(Below(5)) - 2; }
    int Spread() { return static_cast<int>(Below(400)) - 200 - 63; }
    template <typename T> T Signed(T x) { return Below(2) != 0 ? -x : x; }
    static int Exponent(long double x) {
        int exponent = 0;
        std::frexp(x, &exponent);
        return exponent - 1;
    }
    float Special() {
        constexpr float kSpecials[] = {0.0F,
                                       -0.0F,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::signaling_NaN(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       1.0F,
                                       -60.0F};
        return kSpecials[Below(std::size(kSpecials))];
    }

    std::mt19937_64 random_;
};

// The soft value with the bits of an x87 value.
SoftExtended SoftOf(long double x) {
    if (std::isnan(x) || std::isinf(x) || x == 0) {
        return SoftExtended(static_cast<float>(x));
    }
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(x), &exponent); // [0.5, 1)
    SoftExtended::Backend raw;
    raw.bits() = static_cast<unsigned long long>(std::ldexp(fraction, 64));
    raw.exponent() = static_cast<int16_t>(exponent - 1);
    raw.sign() = std::signbit(x);
    return SoftExtended(raw);
}

enum class Operation { Sub, Mul, Add, Div, Store, Load };

const char* Name(Operation op) {
    constexpr const char* kNames[] = {"sub", "mul", "add", "div", "float store", "float load"};
    return kNames[static_cast<int>(op)];
}

void PrintTo(Operation op, std::ostream* out) {
    *out << Name(op);
}

// One pair in both arithmetics; false (with a message) when bits or faults differ.
testing::AssertionResult Agree(Operation op, long double a, long double b, bool& outside) {
    outside = false;
    ClearBoth();
    const SoftExtended softA = SoftOf(a);
    const SoftExtended softB = SoftOf(b);
    if (!(Of(softA) == Of(a)) || !(Of(softB) == Of(b))) {
        return testing::AssertionFailure()
               << "operand transfer failed for " << Text(a) << ", " << Text(b);
    }
    ClearBoth();
    volatile long double hardA = a; // no folding: the operation runs on the x87 unit
    volatile long double hardB = b;
    long double hard = 0;
    SoftExtended soft;
    float hardFloat = 0;
    float softFloat = 0;
    switch (op) {
    case Operation::Sub:
        hard = hardA - hardB;
        soft = softA - softB;
        break;
    case Operation::Mul:
        hard = hardA * hardB;
        soft = softA * softB;
        break;
    case Operation::Add:
        hard = hardA + hardB;
        soft = softA + softB;
        break;
    case Operation::Div:
        hard = hardA / hardB;
        soft = softA / softB;
        break;
    case Operation::Store:
        hardFloat = static_cast<float>(hardA);
        softFloat = static_cast<float>(softA);
        break;
    case Operation::Load: {
        const float value = static_cast<float>(b); // any float, signalling NaNs included
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile float stored = value;
        hard = static_cast<long double>(stored);
        soft = SoftExtended(value);
        break;
    }
    }
    const unsigned hardFaults = HardwareFaults();
    const unsigned softFaults = SoftFaultFlags();
    if (op != Operation::Store && op != Operation::Load &&
        (std::fetestexcept(FE_UNDERFLOW) != 0 || (hard != 0 && std::fabs(hard) < LDBL_MIN))) {
        outside = true; // an x87 denormal: below any step's reach (see soft_extended.h)
        return testing::AssertionSuccess();
    }
    const bool sameBits =
        op == Operation::Store
            ? (std::bit_cast<uint32_t>(hardFloat) == std::bit_cast<uint32_t>(softFloat) ||
               (std::isnan(hardFloat) && std::isnan(softFloat)))
            : Of(hard) == Of(soft);
    if (sameBits && hardFaults == softFaults) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    failure << Name(op) << " of " << Text(a) << " and " << Text(b) << ": ";
    if (op == Operation::Store) {
        failure << "x87 " << FloatBits(hardFloat) << ", soft " << FloatBits(softFloat);
    } else {
        failure << "x87 " << Text(hard) << ", soft significand " << std::hex << Of(soft).significand
                << std::dec << " exponent " << Of(soft).exponent;
    }
    return failure << "; faults x87 " << hardFaults << ", soft " << softFaults;
}

class EachOperation : public testing::TestWithParam<Operation> {};

TEST_P(EachOperation, GivesTheX87BitsAndFaults) {
    const Operation op = GetParam();
    OperandSource source(0x5EED0000U + static_cast<unsigned>(op));
    const uint64_t pairs = PairsPerOperation();
    uint64_t failures = 0;
    uint64_t belowRange = 0; // pairs whose x87 result is denormal, drawn again
    for (uint64_t i = 0; i < pairs && failures < 10; ++i) {
        long double a = 0;
        long double b = 0;
        if (op == Operation::Store) {
            a = source.Below(2) != 0 ? source.TieFor(24) : source.Extended(0);
        } else if (op == Operation::Load) {
            b = source.Float();
        } else {
            a = source.Extended(1);
            b = source.Extended(a);
        }
        bool outside = false;
        const testing::AssertionResult agree = Agree(op, a, b, outside);
        if (outside) {
            ++belowRange;
            --i; // draw again: this pair counts for nothing
            continue;
        }
        if (!agree) {
            ++failures;
            ADD_FAILURE() << agree.message();
        }
    }
    RecordProperty("pairs", std::to_string(pairs));
    std::printf("%s: %llu pairs agree (%llu more drawn again: x87 denormal results)\n", Name(op),
                static_cast<unsigned long long>(pairs),
                static_cast<unsigned long long>(belowRange));
}

INSTANTIATE_TEST_SUITE_P(Differential, EachOperation,
                         testing::Values(Operation::Sub, Operation::Mul, Operation::Add,
                                         Operation::Div, Operation::Store, Operation::Load),
                         [](const testing::TestParamInfo<Operation>& info) {
                             std::string name = Name(info.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Whole steps on both arithmetics: the model's parameters from the start state, with a state
// and current drawn as floats.
testing::AssertionResult StepsAgree(const NeuronModel& model, float v, float u) {
    float hardV = 0;
    float hardU = 0;
    float softV = 0;
    float softU = 0;
    ClearBoth();
    const bool hardReset = AdvanceIn<X87Arithmetic>(model, v, u, hardV, hardU);
    const unsigned hardFaults = HardwareFaults();
    ClearBoth();
    const bool softReset = AdvanceIn<SoftArithmetic>(model, v, u, softV, softU);
    const unsigned softFaults = SoftFaultFlags();
    const bool same = hardReset == softReset && hardFaults == softFaults &&
                      (std::bit_cast<uint32_t>(hardV) == std::bit_cast<uint32_t>(softV) ||
                       (std::isnan(hardV) && std::isnan(softV))) &&
                      (std::bit_cast<uint32_t>(hardU) == std::bit_cast<uint32_t>(softU) ||
                       (std::isnan(hardU) && std::isnan(softU)));
    if (same) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "step from v " << FloatBits(v) << " u " << FloatBits(u) << " I "
           << FloatBits(model.I_) << " C " << FloatBits(model.C) << ": x87 " << FloatBits(hardV)
           << "," << FloatBits(hardU) << " faults " << hardFaults << ", soft " << FloatBits(softV)
           << "," << FloatBits(softU) << " faults " << softFaults;
}

TEST(Differential, WholeStepsFromDrawnStates) {
    OperandSource source(0x57E95U);
    const uint64_t steps = PairsPerOperation();
    for (uint64_t i = 0; i < steps; ++i) {
        NeuronModel model = NeuronModel::StartingAt(source.Float(), 0, 0);
        if (i % 4 == 0) { // now and then other parameters: C = 0, huge gains, NaNs
            model.C = source.Float();
            model.k = source.Float();
            model.tau = source.Float();
        }
        ASSERT_TRUE(StepsAgree(model, source.Float(), source.Float())) << "draw " << i;
    }
}

// The slider sweep the simulator compares across machines: every position, 3000 steps each,
// every step in both arithmetics from the same state.
TEST(Differential, SliderSweep) {
    const SliderScale scale = CurrentSliderScale();
    for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; ++position) {
        NeuronModel model = NeuronModel::StartingAt(scale.ValueAt(position), -60, 0);
        for (int step = 1; step <= 3000; ++step) {
            ASSERT_TRUE(StepsAgree(model, model.LastV, model.LastU))
                << "position " << position << ", step " << step;
            model.Step();
        }
    }
}

// Whole steps of every cell class's form from drawn states and currents, now and then with the
// form's own numbers drawn too (the cut-off's and reset's slopes, the cap, vb).
TEST(Differential, FormStepsFromDrawnStates) {
    OperandSource source(0xF0E45U);
    const uint64_t steps = PairsPerOperation() / 4;
    const auto presets = CellPresets();
    for (uint64_t i = 0; i < steps; ++i) {
        NeuronModel model = PresetNeuron(presets[i % presets.size()].cell);
        model.I_ = source.Float();
        if (i % 8 == 0) {
            model.vpeakU = source.Float();
            model.cU = source.Float();
            model.uMax = source.Float();
            model.vb = source.Float();
            model.b = source.Float();
        }
        ASSERT_TRUE(StepsAgree(model, source.Float(), source.Float()))
            << "draw " << i << ", " << presets[i % presets.size()].name;
    }
}

// Every other cell class over its slider's range: every 20th position, 3000 steps each.
TEST(Differential, PresetSweeps) {
    for (const CellPreset& preset : CellPresets()) {
        if (preset.cell == CellClass::RS) {
            continue; // SliderSweep
        }
        const SliderScale& scale = preset.current;
        for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; position += 20) {
            NeuronModel model = PresetNeuron(preset.cell);
            model.I_ = scale.ValueAt(position);
            for (int step = 1; step <= 3000; ++step) {
                ASSERT_TRUE(StepsAgree(model, model.LastV, model.LastU))
                    << preset.name << ", position " << position << ", step " << step;
                model.Step();
            }
        }
    }
}

// The current of a protocol of every kind of segment, drawn, on both arithmetics.
TEST(Differential, ProtocolCurrents) {
    OperandSource source(0x5E6E7U);
    std::mt19937_64 draw(0x5E6E7U);
    for (int protocolIndex = 0; protocolIndex < 200; ++protocolIndex) {
        Protocol protocol;
        for (int i = 0; i < 4; ++i) {
            Segment segment;
            segment.kind = Segment::Kind(draw() % 5);
            segment.start = uint32_t(draw() % 500);
            segment.duration = 1 + uint32_t(draw() % 2000);
            segment.amplitude = source.Float();
            segment.from = source.Float();
            segment.to = source.Float();
            segment.period = 1 + uint32_t(draw() % 50);
            segment.width = 1 + uint32_t(draw() % segment.period);
            segment.count = uint32_t(draw() % 20);
            segment.frequency = float(draw() % 100000) / 100;
            segment.phase = float(draw() % 36000) / 100;
            segment.seed = draw();
            protocol.segments.push_back(segment);
        }
        const float holding = source.Float();
        for (uint64_t step = 1; step <= 2600; step += 1 + draw() % 7) {
            ClearBoth();
            const float hard = ProtocolCurrentIn<X87Arithmetic>(protocol, holding, step);
            const unsigned hardFaults = HardwareFaults();
            ClearBoth();
            const float soft = ProtocolCurrentIn<SoftArithmetic>(protocol, holding, step);
            ASSERT_TRUE(std::bit_cast<uint32_t>(hard) == std::bit_cast<uint32_t>(soft) ||
                        (std::isnan(hard) && std::isnan(soft)))
                << "protocol " << protocolIndex << ", step " << step << ": x87 " << FloatBits(hard)
                << ", soft " << FloatBits(soft);
            ASSERT_EQ(hardFaults, SoftFaultFlags()) << "protocol " << protocolIndex;
        }
    }
}

#else

TEST(Differential, NeedsTheX87Unit) {
    GTEST_SKIP() << "long double is not the x87 format here: nothing to compare against";
}

#endif

} // namespace
} // namespace rsn
