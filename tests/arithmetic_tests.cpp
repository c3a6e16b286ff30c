// The software arithmetic against the x87 unit, operation by operation and over whole steps:
// identical bits and identical fault flags. The operands are drawn to hit the hard cases: ties
// and near-ties of the 64-bit rounding and of the float store, results at the edges of the
// float range (overflow, subnormals), huge and tiny operands, cancellation, zeros of both signs,
// infinities, NaNs, x87 denormals, the edges of the integer ranges. RSNEURON_DIFFERENTIAL_PAIRS
// sets the draws per operation (default 1,000,000). Where long double is not the x87 format,
// known x87 results and the two ways of 128-bit arithmetic are checked instead.
#include "model/cell.h"
#include "model/extended.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/neuron_step.h"
#include "model/protocol.h"
#include "model/protocol_terms.h"
#include "model/slider_scale.h"
#include "model/wide_integer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <utility>

namespace rsn {
namespace {

// The 64-bit halves against unsigned __int128 (where the compiler has it) and against the
// identity n = q * d + r with r < d (everywhere).
TEST(WideInteger, PortableProductAndQuotientAreExact) {
    std::mt19937_64 random(0x31DEU);
    // Every fourth operand with its low half zero, as a float's significand has: the products and
    // quotients that take the shorter ways.
    const auto draw = [&random](int i) {
        const uint64_t value = random() >> (random() % 64);
        return i % 4 == 0 ? value & ~0xFFFF'FFFFULL : value;
    };
    for (int i = 0; i < 200'000; ++i) {
        const uint64_t a = draw(i);
        const uint64_t b = draw(i / 2);
        const WideInteger product = MultiplyPortable(a, b);
#ifdef __SIZEOF_INT128__
        const unsigned __int128 expected = static_cast<unsigned __int128>(a) * b;
        ASSERT_EQ(product.high, static_cast<uint64_t>(expected >> 64U)) << a << " * " << b;
        ASSERT_EQ(product.low, static_cast<uint64_t>(expected)) << a << " * " << b;
#endif
        const uint64_t d = i % 3 == 0 ? ((random() >> (32 + random() % 32)) | 1U) << 32U
                                      : (random() >> (random() % 64)) | 1U;
        const WideInteger n{random() % d, random()};
        uint64_t remainder = 0;
        const uint64_t quotient = DividePortable(n, d, remainder);
        ASSERT_LT(remainder, d);
        WideInteger back = MultiplyPortable(quotient, d);
        back.low += remainder;
        back.high += static_cast<uint64_t>(back.low < remainder);
        ASSERT_EQ(back, n) << n.high << ":" << n.low << " / " << d;
    }
}

using Encoding = std::pair<uint16_t, uint64_t>;
Encoding X87Encoding(uint16_t signAndExponent, uint64_t significand) {
    return {signAndExponent, significand};
}

// Results whose x87 encodings are known independently of any x87: thirds and tenths round up
// in their last bit, a tie goes to the even neighbour, a product too large is infinity with the
// overflow flag, and the float store rounds a tie to even.
TEST(SoftExtendedKnownResults, MatchTheX87Encoding) {
    const auto bits = [](const SoftExtended& x) {
        return Encoding{x.X87SignAndExponent(), x.X87Significand()};
    };
    const SoftExtended one(int32_t(1));
    EXPECT_EQ(bits(one / SoftExtended(int32_t(3))), X87Encoding(0x3FFD, 0xAAAAAAAAAAAAAAABULL));
    EXPECT_EQ(bits(SoftExtended(int32_t(2)) / SoftExtended(int32_t(3))),
              X87Encoding(0x3FFE, 0xAAAAAAAAAAAAAAABULL));
    EXPECT_EQ(bits(one / SoftExtended(int32_t(10))), X87Encoding(0x3FFB, 0xCCCCCCCCCCCCCCCDULL));
    EXPECT_EQ(bits(SoftExtended(int32_t(-7)) * SoftExtended(0.5F)),
              X87Encoding(0xC000, 0xE000000000000000ULL));
    // 2^64 + 1 is a tie between 2^64 and 2^64 + 2: to even, 2^64.
    const SoftExtended twoTo64 = SoftExtended(uint64_t(1) << 63U) * SoftExtended(int32_t(2));
    EXPECT_EQ(bits(twoTo64 + one), X87Encoding(0x403F, 0x8000000000000000ULL));
    EXPECT_EQ(bits(twoTo64 + SoftExtended(int32_t(3))), X87Encoding(0x403F, 0x8000000000000002ULL));
    // The smallest denormal, 2^-16445, and half of it, a tie that goes to zero.
    const SoftExtended smallest = SoftExtended::FromX87(0x0000, 1);
    EXPECT_EQ(bits(smallest), X87Encoding(0x0000, uint64_t(1)));
    EXPECT_EQ(bits(smallest * SoftExtended(0.5F)), X87Encoding(0x0000, uint64_t(0)));
    EXPECT_EQ(bits(smallest * SoftExtended(0.75F)), X87Encoding(0x0000, uint64_t(1)));

    SoftFaultFlags() = 0;
    const SoftExtended huge = SoftExtended::FromX87(0x7FFE, ~0ULL);
    EXPECT_EQ(bits(huge * SoftExtended(2.0F)), X87Encoding(0x7FFF, 0x8000000000000000ULL));
    EXPECT_EQ(SoftFaultFlags(), unsigned(kSoftOverflow));
    SoftFaultFlags() = 0;
    EXPECT_TRUE((SoftExtended(0.0F) / SoftExtended(0.0F)).IsNan());
    EXPECT_EQ(SoftFaultFlags(), unsigned(kSoftInvalid));
    SoftFaultFlags() = 0;
    EXPECT_EQ(bits(one / SoftExtended(-0.0F)), X87Encoding(0xFFFF, 0x8000000000000000ULL));
    EXPECT_EQ(SoftFaultFlags(), unsigned(kSoftDivByZero));

    // 1 + 2^-24 stored to float is a tie: to even, 1. 1 + 3 * 2^-24 goes up to 1 + 2^-22.
    SoftFaultFlags() = 0;
    const SoftExtended ulpHalf = SoftExtended::FromX87(0x3FFF - 24, 1ULL << 63U);
    EXPECT_EQ(static_cast<float>(one + ulpHalf), 1.0F);
    EXPECT_EQ(static_cast<float>(one + ulpHalf + ulpHalf + ulpHalf), 1.0F + 0x1p-22F);
    EXPECT_EQ(static_cast<float>(SoftExtended(3.4028235e38F) * SoftExtended(2.0F)),
              std::numeric_limits<float>::infinity());
    EXPECT_EQ(SoftFaultFlags(), unsigned(kSoftOverflow));
    EXPECT_EQ(static_cast<int64_t>(SoftExtended(-2.75F)), -2);
    EXPECT_EQ(bits(SoftExtended(2.5F).NearbyInt()), bits(SoftExtended(int32_t(2))));
    EXPECT_EQ(bits(SoftExtended(-3.5F).NearbyInt()), bits(SoftExtended(int32_t(-4))));
}

#if LDBL_MANT_DIG == 64

uint64_t PairsPerOperation() {
    const char* text = std::getenv("RSNEURON_DIFFERENTIAL_PAIRS");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 1'000'000;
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

// The 80 bits of an x87 value as the x87 encodes them: sign and biased exponent, significand.
struct Bits {
    uint16_t signAndExponent = 0;
    uint64_t significand = 0;
    bool operator==(const Bits&) const = default;
};

Bits Of(long double x) {
    static_assert(sizeof(long double) >= 10);
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof bytes);
    Bits bits;
    std::memcpy(&bits.significand, bytes, 8);
    std::memcpy(&bits.signAndExponent, bytes + 8, 2);
    return bits;
}

Bits Of(const SoftExtended& x) {
    return Bits{x.X87SignAndExponent(), x.X87Significand()};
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
            return Below(8) == 0 ? Special() : Float();
        case 1: { // cancellation: close to the other operand
            const long double ulp = std::ldexp(1.0L, Exponent(other) - 63);
            return std::isfinite(other) ? other + ulp * static_cast<long double>(Jitter()) : 1.0L;
        }
        case 2: // a float tie: 24 significant bits, then exactly half an ulp, a bit more or less
            return TieFor(24);
        case 3: // a tie of the 64-bit rounding once multiplied or added: few significant bits
            return std::ldexp(static_cast<long double>(random_() | 1U), Spread());
        case 4: // huge or tiny: near the ends of the 15-bit exponent, denormals included
            return std::ldexp(Signed(static_cast<long double>(random_() | (1ULL << 63U))),
                              (Below(2) != 0 ? 16383 - static_cast<int>(Below(300))
                                             : -16382 + static_cast<int>(Below(370)) - 70) -
                                  63);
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

    // An integer of any size, small ones and the ends of the 64-bit ranges more often.
    uint64_t Integer() {
        switch (Below(4)) {
        case 0:
            return random_();
        case 1:
            return random_() >> Below(64);
        case 2: // near 0, 2^63 and 2^64, either side
            return (Below(3) << 63U) + static_cast<uint64_t>(Jitter());
        default:
            return static_cast<uint64_t>(-static_cast<int64_t>(random_() >> Below(64)));
        }
    }

    // A value at, or just off, an integer or a half: the ties of nearbyint, the edges of
    // truncation and of the 64-bit integer range.
    long double NearInteger() {
        long double base = 0;
        switch (Below(3)) {
        case 0:
            base = static_cast<long double>(static_cast<int64_t>(random_() >> Below(64)));
            break;
        case 1:
            base = static_cast<long double>(static_cast<int64_t>(random_() >> Below(64))) + 0.5L;
            break;
        default:
            base = std::ldexp(1.0L, 62 + static_cast<int>(Below(3)));
        }
        const long double ulp = std::ldexp(1.0L, std::max(Exponent(base), 0) - 63);
        return Signed(base + ulp * static_cast<long double>(Jitter()));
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
    const Bits bits = Of(x);
    return SoftExtended::FromX87(bits.signAndExponent, bits.significand);
}

enum class Operation {
    Sub,
    Mul,
    Add,
    Div,
    Store,
    Load,
    FromInt64,
    FromUint64,
    ToInt64,
    ToUint64,
    NearbyInt,
    Less,
    LessEqual,
    Equal
};

const char* Name(Operation op) {
    constexpr const char* kNames[] = {"sub",           "mul",        "add",        "div",
                                      "float store",   "float load", "from int64", "from uint64",
                                      "to int64",      "to uint64",  "nearbyint",  "less",
                                      "less or equal", "equal"};
    return kNames[static_cast<int>(op)];
}

void PrintTo(Operation op, std::ostream* out) {
    *out << Name(op);
}

// The outcome of one operation: an extended value, a float, an integer or a truth, as bits.
struct Outcome {
    Bits value;
    uint64_t other = 0; // a float's bits, an integer, a truth
    unsigned faults = 0;
    bool operator==(const Outcome&) const = default;
};

std::string Describe(Operation op, const Outcome& outcome) {
    char buffer[96];
    switch (op) {
    case Operation::Store:
    case Operation::ToInt64:
    case Operation::ToUint64:
    case Operation::Less:
    case Operation::LessEqual:
    case Operation::Equal:
        std::snprintf(buffer, sizeof buffer, "%016llx faults %u",
                      static_cast<unsigned long long>(outcome.other), outcome.faults);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "%04x:%016llx faults %u",
                      outcome.value.signAndExponent,
                      static_cast<unsigned long long>(outcome.value.significand), outcome.faults);
    }
    return buffer;
}

// The operation on the x87 unit; `a` and `b` are volatile so that it runs there, unfolded.
Outcome OnX87(Operation op, long double a, long double b, uint64_t integer) {
    volatile long double hardA = a;
    volatile long double hardB = b;
    volatile uint64_t hardInteger = integer;
    Outcome outcome;
    std::feclearexcept(FE_ALL_EXCEPT);
    switch (op) {
    case Operation::Sub:
        outcome.value = Of(hardA - hardB);
        break;
    case Operation::Mul:
        outcome.value = Of(hardA * hardB);
        break;
    case Operation::Add:
        outcome.value = Of(hardA + hardB);
        break;
    case Operation::Div:
        outcome.value = Of(hardA / hardB);
        break;
    case Operation::Store:
        outcome.other = std::bit_cast<uint32_t>(static_cast<float>(hardA));
        break;
    case Operation::Load: {
        volatile float stored = static_cast<float>(b); // any float, signalling NaNs included
        std::feclearexcept(FE_ALL_EXCEPT);
        outcome.value = Of(static_cast<long double>(stored));
        break;
    }
    case Operation::FromInt64:
        outcome.value = Of(static_cast<long double>(static_cast<int64_t>(hardInteger)));
        break;
    case Operation::FromUint64:
        outcome.value = Of(static_cast<long double>(hardInteger));
        break;
    case Operation::ToInt64:
        outcome.other = static_cast<uint64_t>(static_cast<int64_t>(hardA));
        break;
    case Operation::ToUint64:
        outcome.other = static_cast<uint64_t>(hardA);
        break;
    case Operation::NearbyInt:
        outcome.value = Of(std::nearbyintl(hardA));
        break;
    case Operation::Less:
        outcome.other = static_cast<uint64_t>(hardA < hardB);
        break;
    case Operation::LessEqual:
        outcome.other = static_cast<uint64_t>(hardA <= hardB);
        break;
    case Operation::Equal:
        outcome.other = static_cast<uint64_t>(hardA == hardB);
        break;
    }
    outcome.faults = HardwareFaults();
    return outcome;
}

Outcome InSoftware(Operation op, long double a, long double b, uint64_t integer) {
    const SoftExtended softA = SoftOf(a);
    const SoftExtended softB = SoftOf(b);
    Outcome outcome;
    SoftFaultFlags() = 0;
    switch (op) {
    case Operation::Sub:
        outcome.value = Of(softA - softB);
        break;
    case Operation::Mul:
        outcome.value = Of(softA * softB);
        break;
    case Operation::Add:
        outcome.value = Of(softA + softB);
        break;
    case Operation::Div:
        outcome.value = Of(softA / softB);
        break;
    case Operation::Store:
        outcome.other = std::bit_cast<uint32_t>(static_cast<float>(softA));
        break;
    case Operation::Load:
        outcome.value = Of(SoftExtended(static_cast<float>(b)));
        break;
    case Operation::FromInt64:
        outcome.value = Of(SoftExtended(static_cast<int64_t>(integer)));
        break;
    case Operation::FromUint64:
        outcome.value = Of(SoftExtended(integer));
        break;
    case Operation::ToInt64:
        outcome.other = static_cast<uint64_t>(static_cast<int64_t>(softA));
        break;
    case Operation::ToUint64:
        outcome.other = static_cast<uint64_t>(softA);
        break;
    case Operation::NearbyInt:
        outcome.value = Of(softA.NearbyInt());
        break;
    case Operation::Less:
        outcome.other = static_cast<uint64_t>(softA < softB);
        break;
    case Operation::LessEqual:
        outcome.other = static_cast<uint64_t>(softA <= softB);
        break;
    case Operation::Equal:
        outcome.other = static_cast<uint64_t>(softA == softB);
        break;
    }
    outcome.faults = SoftFaultFlags();
    return outcome;
}

// One draw of operands in both arithmetics; false (with a message) when bits or faults differ.
testing::AssertionResult Agree(Operation op, long double a, long double b, uint64_t integer) {
    if (!(Of(SoftOf(a)) == Of(a)) || !(Of(SoftOf(b)) == Of(b))) {
        return testing::AssertionFailure()
               << "operand transfer failed for " << Text(a) << ", " << Text(b);
    }
    const Outcome hard = OnX87(op, a, b, integer);
    const Outcome soft = InSoftware(op, a, b, integer);
    if (hard == soft) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << Name(op) << " of " << Text(a) << " and " << Text(b) << " (integer " << integer
           << "): x87 " << Describe(op, hard) << ", soft " << Describe(op, soft);
}

// Operands for `op`: extended pairs for the arithmetic and the comparisons, integers for the
// loads of integers, values near integers and the integer range for the conversions to them.
void Draw(Operation op, OperandSource& source, long double& a, long double& b, uint64_t& integer) {
    switch (op) {
    case Operation::Store:
        a = source.Below(2) != 0 ? source.TieFor(24) : source.Extended(0);
        break;
    case Operation::Load:
        b = source.Float();
        break;
    case Operation::FromInt64:
    case Operation::FromUint64:
        integer = source.Integer();
        break;
    case Operation::ToInt64:
    case Operation::NearbyInt:
        a = source.Below(2) != 0 ? source.NearInteger() : source.Extended(1);
        break;
    case Operation::ToUint64:
        do { // the conversion is defined from above -1 to below 2^64
            a = source.Below(2) != 0 ? source.NearInteger() : source.Extended(1);
        } while (!(a > -1 && a < 0x1p64L));
        break;
    case Operation::Less:
    case Operation::LessEqual:
    case Operation::Equal:
        a = source.Extended(1);
        b = source.Below(4) == 0 ? a : source.Extended(a);
        break;
    default:
        a = source.Extended(1);
        b = source.Extended(a);
    }
}

class EachOperation : public testing::TestWithParam<Operation> {};

TEST_P(EachOperation, GivesTheX87BitsAndFaults) {
    const Operation op = GetParam();
    OperandSource source(0x5EED0000U + static_cast<unsigned>(op));
    const uint64_t draws = PairsPerOperation();
    uint64_t failures = 0;
    for (uint64_t i = 0; i < draws && failures < 10; ++i) {
        long double a = 0;
        long double b = 0;
        uint64_t integer = 0;
        Draw(op, source, a, b, integer);
        const testing::AssertionResult agree = Agree(op, a, b, integer);
        if (!agree) {
            ++failures;
            ADD_FAILURE() << agree.message();
        }
    }
    RecordProperty("draws", std::to_string(draws));
    std::printf("%s: %llu draws agree\n", Name(op), static_cast<unsigned long long>(draws));
}

INSTANTIATE_TEST_SUITE_P(Differential, EachOperation,
                         testing::Values(Operation::Sub, Operation::Mul, Operation::Add,
                                         Operation::Div, Operation::Store, Operation::Load,
                                         Operation::FromInt64, Operation::FromUint64,
                                         Operation::ToInt64, Operation::ToUint64,
                                         Operation::NearbyInt, Operation::Less,
                                         Operation::LessEqual, Operation::Equal),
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
