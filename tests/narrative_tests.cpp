// The sentence a screen reader reads from the chart: current, potential, and resting or firing
// with the rate, driven by the model's own steps.

#include "model/neuron.h"
#include "trace/run_narrative.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rsn {
namespace {

// A run from rest at `current`, narrated; the texts after the steps asked for.
std::map<uint64_t, std::string> Narrate(float current, uint64_t steps,
                                        const std::map<uint64_t, float>& currentFrom = {}) {
    NeuronModel model = NeuronModel::StartingAt(current, -60, 0);
    RunNarrative narrative;
    narrative.RunStarted(model.I_, model.LastV, model.LastU);
    std::map<uint64_t, std::string> texts{{0, narrative.Describe()}};
    for (uint64_t step = 1; step <= steps; ++step) {
        if (const auto change = currentFrom.find(step); change != currentFrom.end()) {
            model.I_ = change->second;
        }
        const StepOutcome outcome = model.Step();
        narrative.Stepped({step, model.I_, outcome.fromV, outcome.fromU, model.NextV, model.NextU,
                           outcome.reset});
        texts[step] = narrative.Describe();
    }
    narrative.RunStopped(steps);
    texts[steps + 1] = narrative.Describe();
    return texts;
}

// At 63 pA from rest the neuron resets at steps 142, 331, 520, …: 189 ms apart, 5.3 Hz.
TEST(RunNarrative, RestsThenFiresWithItsRateThenStops) {
    const auto texts = Narrate(63, 600);
    EXPECT_EQ(texts.at(0), "Input current 63.0 pA, membrane potential -60.0 mV, resting.");
    EXPECT_EQ(texts.at(141).substr(texts.at(141).rfind(", ")), ", resting.");
    EXPECT_EQ(texts.at(142), "Input current 63.0 pA, membrane potential -50.0 mV, firing.");
    EXPECT_EQ(texts.at(330).substr(texts.at(330).rfind(", ")), ", firing.");
    EXPECT_EQ(texts.at(331).substr(texts.at(331).rfind(", ")), ", firing at 5.3 Hz.");
    EXPECT_EQ(texts.at(601).substr(texts.at(601).rfind(", ")), ", not running.");
}

// Without input after a spike the neuron is resting again once twice the last interval has
// passed without a reset.
TEST(RunNarrative, FiringEndsAfterTwoMissedIntervals) {
    const auto texts = Narrate(63, 1300, {{340, 0.0F}});
    EXPECT_EQ(texts.at(331 + 378).substr(texts.at(331 + 378).rfind(", ")), ", firing at 5.3 Hz.");
    EXPECT_EQ(texts.at(331 + 379).substr(texts.at(331 + 379).rfind(", ")), ", resting.");
    EXPECT_NE(texts.at(1300).find("Input current 0.0 pA"), std::string::npos);
}

TEST(RunNarrative, BetweenRunsShowsTheSliderAndThePotential) {
    RunNarrative narrative;
    narrative.SetCurrent(10.0099F);
    narrative.SetPotential(-60);
    EXPECT_EQ(narrative.Describe(),
              "Input current 10.0 pA, membrane potential -60.0 mV, not running.");
    EXPECT_FALSE(narrative.Running());
    EXPECT_FALSE(narrative.RateHz());
}

} // namespace
} // namespace rsn
