/*
 * Steps a group of neurons side by side, one lane per slider position, and turns the lanes into
 * f-I points, spiking samples or both. The records made before a run carry each position's
 * current, which the group run reads back as its input. Resets go into the points at every step,
 * the band and u into the samples only after the transient.
 */
#include "sweep_group.h"

#include "lane_settling.h"

#include "model/fpu.h"
#include "model/step_lanes.h"

#include <algorithm>
#include <limits>

namespace rsn::dynamics {

namespace {

int Positions(const SliderScale& scale) {
    // Both ends count: 0 to 10 gives 11 positions, and a reversed range gives none instead of a
    // negative size.
    return std::max(scale.digitalTo - scale.digitalFrom + 1, 0);
}

// Records of a scale's positions, each with its position and current, before any run.
template <typename Record> std::vector<Record> Unrun(const SliderScale& scale) {
    std::vector<Record> records(size_t(Positions(scale)));
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].position = scale.digitalFrom + int32_t(i);
        records[i].current = scale.ValueAt(records[i].position);
    }
    return records;
}

} // namespace

// Resets at steps 10, 30 and 60 leave first 10, second 30, previous 30 and last 60.
void RecordReset(FiPoint& point, uint64_t step) {
    ++point.resets;
    if (point.resets == 1) {
        point.firstReset = step;
    } else if (point.resets == 2) {
        point.secondReset = step;
    }
    point.previousReset = point.lastReset;
    point.lastReset = step;
}

std::vector<FiPoint> UnrunPoints(const SliderScale& scale) {
    return Unrun<FiPoint>(scale);
}

std::vector<SpikingSample> UnrunSamples(const SliderScale& scale) {
    return Unrun<SpikingSample>(scale);
}

void RunSweepGroup(const NeuronModel& rest, int first, int count, uint64_t steps,
                   std::vector<FiPoint>& points, std::vector<SpikingSample>& samples) {
    FiPoint* const point = points.empty() ? nullptr : points.data() + first;
    SpikingSample* const sample = samples.empty() ? nullptr : samples.data() + first;
    StepLanes lanes{};
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const int from = lane < count ? lane : 0; // padding lanes repeat the first
        lanes.v[lane] = rest.LastV;
        lanes.u[lane] = rest.LastU;
        lanes.current[lane] = point != nullptr ? point[from].current : sample[from].current;
    }
    float low[kStepLanes];
    float high[kStepLanes];
    // The band starts inverted, so the first potential recorded sets both ends.
    std::fill(std::begin(low), std::end(low), std::numeric_limits<float>::infinity());
    std::fill(std::begin(high), std::end(high), -std::numeric_limits<float>::infinity());
    ClearFpuFlags();
    // A lane settled at rest keeps its state and never resets again: its potential is the whole
    // band it visits from then on, and the group may end once every lane has settled.
    LaneSettling settling(lanes, count);
    const auto keepSettled = [&](int lane) {
        low[lane] = std::min(low[lane], lanes.v[lane]);
        high[lane] = std::max(high[lane], lanes.v[lane]);
    };
    for (uint64_t step = 1; step <= steps; ++step) {
        StepSideBySide(rest, lanes);
        if (point != nullptr) {
            for (int lane = 0; lane < count; ++lane) {
                if (lanes.reset[lane]) {
                    RecordReset(point[lane], step);
                }
            }
        }
        // Comes before the transient test so that the group can also end during the transient;
        // keepSettled supplies the band in that case.
        if (settling.Update(lanes, keepSettled)) {
            break;
        }
        if (sample == nullptr || step <= kBifurcationTransient) {
            continue;
        }
        for (int lane = 0; lane < count; ++lane) {
            low[lane] = std::min(low[lane], lanes.v[lane]);
            high[lane] = std::max(high[lane], lanes.v[lane]);
            // The cap limits only the kept u values; the band goes on widening after it.
            if (lanes.reset[lane] && sample[lane].resetU.size() < kMaxResetsKept) {
                sample[lane].resetU.push_back(lanes.u[lane]);
            }
        }
    }
    // Read once for the group: the flags do not tell lanes apart, so a fault in one lane marks all
    // its records.
    const bool faulted = FpuFaultPending();
    for (int lane = 0; lane < count; ++lane) {
        if (point != nullptr) {
            point[lane].faulted = faulted;
        }
        if (sample != nullptr) {
            sample[lane].vLow = low[lane];
            sample[lane].vHigh = high[lane];
            sample[lane].faulted = faulted;
        }
    }
}

} // namespace rsn::dynamics
