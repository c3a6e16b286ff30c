// Long runs of the simulation tick without any widget: ten million ticks in each X-axis mode,
// with the input current changed every thousand ticks over the slider's whole range. The item
// list must stay within one window of ticks, its storage must never grow, the process's resident
// memory must stay flat, and no tick may fault.
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"
#include "trace/chart_contents.h"
#include "trace/tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

constexpr uint64_t kTicks = 10'000'000;
constexpr uint64_t kEarlyTicks = 10'000; // where the first memory reading is taken
constexpr uint64_t kTicksPerCurrent = 1000;
constexpr long kRssSlackKiB = 1024;

// The resident set size of this process in KiB, from /proc/self/status; empty when unreadable.
std::optional<long> ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return std::nullopt;
}

struct Mode {
    const char* name;
    bool fixedX;
    size_t windowTicks; // ticks the item list holds between ticks once full
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name;
}

class Soak : public ::testing::TestWithParam<Mode> {};

TEST_P(Soak, TenMillionTicksStayBoundedFlatAndFaultFree) {
    const Mode mode = GetParam();
    const size_t maxItems = 4 * mode.windowTicks;
    const rsn::SliderScale slider = rsn::CurrentSliderScale();

    rsn::SetUpFpu();
    rsn::NeuronModel model;
    model.Initialise();
    rsn::TraceCounters counters;
    rsn::ChartContents chart;
    rsn::TraceReset(chart, counters);

    std::optional<long> earlyKiB;
    int32_t position = 0;
    for (uint64_t tick = 1; tick <= kTicks; ++tick) {
        if (tick % kTicksPerCurrent == 1) {
            // Positions visited in a scrambled order that covers 0..1000 every 1001 changes.
            position = static_cast<int32_t>((position + 389) % 1001);
            model.I_ = slider.ValueAt(position);
        }
        try {
            rsn::SimulationTick(model, counters, chart, mode.fixedX);
        } catch (const std::exception& error) {
            FAIL() << "tick " << tick << " at " << model.I_ << " pA faulted: " << error.what();
        }
        const size_t items = chart.ItemCount();
        if (items > maxItems || items % 4 != 0) {
            FAIL() << "after tick " << tick << ": " << items << " items, at most " << maxItems
                   << " in whole ticks expected";
        }
        if (tick == kEarlyTicks) {
            earlyKiB = ResidentKiB();
            ASSERT_TRUE(earlyKiB.has_value()) << "VmRSS not found in /proc/self/status";
        }
    }
    const std::optional<long> lateKiB = ResidentKiB();
    ASSERT_TRUE(lateKiB.has_value());
    std::printf("%s: resident memory %ld KiB after %llu ticks, %ld KiB after %llu ticks\n",
                mode.name, *earlyKiB, static_cast<unsigned long long>(kEarlyTicks), *lateKiB,
                static_cast<unsigned long long>(kTicks));

    EXPECT_EQ(counters.XArg, double(kTicks));
    EXPECT_EQ(counters.DataCnt, double(mode.windowTicks));
    ASSERT_EQ(chart.ItemCount(), maxItems);
    // Whole ticks: a red pen move and line, then a blue pen move and line.
    for (size_t i = 0; i < chart.ItemCount(); ++i) {
        const rsn::ChartItem& item = chart.Item(i);
        ASSERT_EQ(item.kind, i % 2 == 0 ? rsn::ItemKind::MoveTo : rsn::ItemKind::DrawTo) << i;
        ASSERT_EQ(item.color, i % 4 < 2 ? rsn::kRed : rsn::kBlue) << i;
    }
    EXPECT_EQ(chart.Capacity(), rsn::ChartContents::kAllocSize) << "the item storage grew";
    EXPECT_LE(*lateKiB, *earlyKiB + kRssSlackKiB)
        << "resident memory at " << kEarlyTicks << " ticks: " << *earlyKiB << " KiB, at " << kTicks
        << " ticks: " << *lateKiB << " KiB";
    EXPECT_TRUE(std::isfinite(model.LastV) && std::isfinite(model.LastU));
    EXPECT_LT(model.LastV, model.vpeak);
    // The X axis: fixed at 0..100, or moved on by one unit for every tick past a full window.
    const double low = mode.fixedX ? 0.0 : double(kTicks - mode.windowTicks);
    EXPECT_EQ(chart.Scale1X().RangeLow, low);
    EXPECT_EQ(chart.Scale1X().RangeHigh, low + 100);
    EXPECT_EQ(chart.Scale1Y().RangeLow, -60.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 70.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Soak,
                         ::testing::Values(Mode{"Scrolling", false, 81}, Mode{"Fixed", true, 96}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
