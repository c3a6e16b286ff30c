// The number text against the C++ library's own conversions (libstdc++'s std::to_chars,
// std::from_chars and strtof, and printf's %g): the same bytes written and the same floats read,
// on a large random sample. The check of every one of the 2^32 floats is left out of the suite
// (about 7 minutes of processor time); it runs with
//   float_text_tests --gtest_also_run_disabled_tests --gtest_filter='*EveryFloat*'
#include "record/float_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// With no format or precision given, std::to_chars writes the shortest text that reads back to the
// same value. It adds no terminating null, so the string is built from the end pointer it returns.
template <typename Float> std::string LibraryText(Float value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// What ReadFloat gave when it was built on std::from_chars, with strtof for the numbers that
// std::from_chars finds out of range.
rsn::FloatReading LibraryReading(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading plus, so one is skipped here. A lone "+" then leaves an
    // empty range, which is refused below.
    if (first != last && *first == '+') {
        ++first;
    }
    float value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Text left over refuses the whole field: "1 " stops at the space and "0x10" at the x.
    if (first == last || end != last) {
        return {};
    }
    // This error covers both too large and too small, and leaves the value unset. strtof tells
    // them apart: 1e60 becomes infinity and is refused, while 1e-60 becomes zero and is accepted.
    if (ec == std::errc::result_out_of_range) {
        value = std::strtof(std::string(first, last).c_str(), nullptr);
        if (std::isinf(value)) {
            return {std::nullopt, rsn::FloatError::OutOfRange};
        }
    } else if (ec != std::errc()) {
        return {};
    }
    // Only the words for infinity and NaN get here as non-finite values, since overflow has
    // already returned. That keeps the two errors apart.
    if (!std::isfinite(value)) {
        return {std::nullopt, rsn::FloatError::NotFinite};
    }
    return {value, rsn::FloatError::NotANumber};
}

// Always 16 digits, so a float's bits come out with eight leading zeros: 1.0F gives
// 000000003f800000.
std::string Hex(uint64_t bits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
    return buffer;
}

// Floats and doubles of every exponent: random bit patterns, with whole numbers, small integers'
// neighbours and values near the powers of ten, where the plain and exponent layouts trade places.
class Draws {
public:
    float Float() {
        switch (random_() % 4) {
        case 0:
            // Any bit pattern can come up, including NaNs, infinities and subnormals, so callers
            // check std::isfinite before expecting a value back.
            return std::bit_cast<float>(static_cast<uint32_t>(random_()));
        case 1:
            // The remainder is made signed before the subtraction, which would otherwise wrap: 5
            // gives -999,999,995.
            return static_cast<float>(static_cast<int64_t>(random_() % 2'000'000'000) -
                                      1'000'000'000);
        case 2:
            // Stepping towards 0 gives the neighbour just below the power, and towards 1e38F the
            // one just above.
            return std::nextafter(PowerOfTen<float>(), random_() % 2 ? 0.0F : 1e38F);
        default:
            // The factor may be 0, and a large one can overflow to infinity, as 1e38 times 999
            // does.
            return PowerOfTen<float>() * static_cast<float>(random_() % 1000);
        }
    }
    double Double() {
        switch (random_() % 4) {
        case 0:
            return std::bit_cast<double>(random_());
        case 1:
            // The right shift keeps the sign and varies the magnitude: a shift of 60 leaves -8 to
            // 7, and one of 63 leaves 0 or -1.
            return static_cast<double>(static_cast<int64_t>(random_()) >> (random_() % 64));
        case 2:
            return std::nextafter(PowerOfTen<double>(), random_() % 2 ? 0.0 : 1e300);
        default:
            return PowerOfTen<double>() * static_cast<double>(random_() % 100000);
        }
    }
    // Decimal text of every shape a field may hold, good and bad.
    std::string Text() {
        static const char* const kWords[] = {"inf", "-inf", "nan", "infinity", "NaN", "-nan",
                                             "",    "+",    "-",   ".",        "e5",  "1e",
                                             "1e+", "0x10", " 1",  "1 ",       "+-1", "--1"};
        if (random_() % 20 == 0) {
            return kWords[random_() % std::size(kWords)];
        }
        std::string text;
        // The two empty entries leave half the numbers without a sign.
        const char* const kSigns[] = {"", "", "-", "+"};
        text += kSigns[random_() % 4];
        // No digits at all is a possible draw, so shapes such as ".5", "." and "e5" arise here
        // too.
        text += Digits(random_() % 12);
        if (random_() % 2) {
            text += '.';
            text += Digits(random_() % 30);
        }
        if (random_() % 2) {
            text += random_() % 2 ? 'e' : 'E';
            text += kSigns[random_() % 4];
            // Up to three exponent digits reach 999 either way, far outside a float's range, so
            // both overflow and underflow are drawn.
            text += Digits(1 + random_() % 3);
        }
        if (random_() % 50 == 0) {
            text.insert(random_() % (text.size() + 1), 1, "x,;e."[random_() % 5]);
        }
        return text;
    }

private:
    template <typename Float> Float PowerOfTen() {
        // For a float, 2 * 38 + 1 gives remainders 0 to 76, and taking away 38 gives exponents -38
        // to 38, whose powers are all finite.
        const int most = sizeof(Float) == 4 ? 38 : 307;
        return static_cast<Float>(
            std::pow(10.0L, static_cast<int>(random_() % (2 * most + 1)) - most));
    }
    std::string Digits(uint64_t count) {
        std::string digits;
        for (uint64_t i = 0; i < count; ++i) {
            digits += static_cast<char>('0' + random_() % 10);
        }
        return digits;
    }
    // The fixed seed gives each new Draws the same sequence, so a failure comes back on the next
    // run. Adding or removing a draw changes the values after it.
    std::mt19937_64 random_{20'251'218};
};

constexpr int kDraws = 1'000'000;

TEST(FloatText, FloatsAreWrittenAsTheLibraryWritesThemAndReadBack) {
    Draws draws;
    for (int i = 0; i < kDraws; ++i) {
        // The first two rounds force both zeros, which random draws could miss.
        const float value = i < 2 ? (i == 0 ? 0.0F : -0.0F) : draws.Float();
        const std::string text = rsn::FloatText(value);
        ASSERT_EQ(text, LibraryText(value)) << Hex(std::bit_cast<uint32_t>(value));
        const rsn::FloatReading read = rsn::ReadFloat(text);
        if (std::isfinite(value)) {
            ASSERT_TRUE(read.value) << text;
            // Bits are compared because 0.0F == -0.0F would hide a lost sign.
            ASSERT_EQ(std::bit_cast<uint32_t>(*read.value), std::bit_cast<uint32_t>(value)) << text;
        }
    }
}

TEST(FloatText, DoublesAreWrittenAsTheLibraryWritesThemAndReadBack) {
    Draws draws;
    for (int i = 0; i < kDraws; ++i) {
        const double value = draws.Double();
        const std::string text = rsn::DoubleText(value);
        ASSERT_EQ(text, LibraryText(value)) << Hex(std::bit_cast<uint64_t>(value));
        if (std::isfinite(value)) {
            const auto read = rsn::ReadDouble(text);
            double expected = 0;
            // The library's reading of the same text shows which side failed: a mismatch with it
            // points at ReadDouble, and a mismatch with the value alone at the text.
            std::from_chars(text.data(), text.data() + text.size(), expected);
            ASSERT_TRUE(read) << text;
            ASSERT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(expected)) << text;
            ASSERT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(value)) << text;
        }
    }
}

TEST(FloatText, TextIsReadAsTheLibraryReadsIt) {
    Draws draws;
    for (int i = 0; i < kDraws; ++i) {
        const std::string text = draws.Text();
        const rsn::FloatReading read = rsn::ReadFloat(text);
        const rsn::FloatReading expected = LibraryReading(text);
        // Agreement on whether there is a value comes first, so that neither side is dereferenced
        // empty. The error is compared only when there is no value.
        ASSERT_EQ(read.value.has_value(), expected.value.has_value()) << '"' << text << '"';
        if (expected.value) {
            ASSERT_EQ(std::bit_cast<uint32_t>(*read.value),
                      std::bit_cast<uint32_t>(*expected.value))
                << text;
        } else {
            ASSERT_EQ(read.error, expected.error) << '"' << text << '"';
        }
    }
}

TEST(FloatText, GeneralTextIsPrintfsG) {
    Draws draws;
    for (int i = 0; i < kDraws; ++i) {
        const double value = i % 2 ? draws.Double() : static_cast<double>(draws.Float());
        // Precision runs from 1 to 17. As 2 and 17 share no factor, every 34 rounds pair each
        // precision with both a float and a double.
        const int significant = 1 + i % 17;
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*g", significant, value);
        ASSERT_EQ(rsn::GeneralText(value, significant), expected)
            << Hex(std::bit_cast<uint64_t>(value)) << " %." << significant << 'g';
    }
}

// Every float, on every core, a block of 2^24 at a time: written as the library writes it, and
// read back to itself. Prints how many have been checked after every 2^28.
TEST(FloatText, DISABLED_EveryFloatIsWrittenAsTheLibraryWritesItAndReadBack) {
    constexpr uint64_t kBlock = uint64_t{1} << 24;
    constexpr uint64_t kBlocks = (uint64_t{1} << 32) / kBlock;
    std::atomic<uint64_t> nextBlock{0};
    std::atomic<uint64_t> checked{0};
    std::atomic<uint64_t> wrong{0};
    auto work = [&] {
        // The atomic increment hands each block to one thread, and a thread stops at its first
        // number past the last block.
        for (uint64_t block = nextBlock++; block < kBlocks; block = nextBlock++) {
            // The counter has 64 bits because the last block ends at 2^32, where a 32-bit one
            // would wrap to 0 and never finish.
            for (uint64_t bits = block * kBlock; bits < (block + 1) * kBlock; ++bits) {
                const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
                const std::string text = rsn::FloatText(value);
                bool same = text == LibraryText(value);
                if (same && std::isfinite(value)) {
                    const rsn::FloatReading read = rsn::ReadFloat(text);
                    same = read.value &&
                           std::bit_cast<uint32_t>(*read.value) == static_cast<uint32_t>(bits);
                }
                // fetch_add returns the count before the addition, so every mismatch is counted
                // but only the first ten are described.
                if (!same && wrong.fetch_add(1) < 10) {
                    ADD_FAILURE() << Hex(bits) << ": " << text << " against " << LibraryText(value);
                }
            }
            // The addition returns the new total, so just one thread sees each multiple of 16
            // blocks and prints it.
            const uint64_t done = checked += kBlock;
            if (done % (kBlock * 16) == 0) {
                std::printf("%llu floats checked, %llu differ\n",
                            static_cast<unsigned long long>(done),
                            static_cast<unsigned long long>(wrong.load()));
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread works too. hardware_concurrency may return
    // 0, which the maximum turns into 1.
    for (unsigned t = 1; t < std::max(1U, std::thread::hardware_concurrency()); ++t) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        // The workers use this function's locals by reference, so all must finish before the
        // totals are read and the locals go.
        worker.join();
    }
    // Shows that no block was skipped; without it, a count of zero mismatches could come from
    // floats never checked.
    EXPECT_EQ(checked.load(), uint64_t{1} << 32);
    EXPECT_EQ(wrong.load(), 0U);
}

} // namespace
