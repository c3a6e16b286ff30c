/*
 * Runs one neuron model at the current of each slider position and records its resets, from which
 * firing rates and the lowest firing current are read. The plain sweep steps one model at a time
 * on the calling thread; the fast one hands groups of neighbouring positions to a pool of threads.
 * Those threads share one atomic counter for claiming groups and write into one vector of points,
 * sized beforehand, each group in its own range.
 */
#include "fi_sweep.h"

#include "sweep_group.h"

#include "model/cell.h"
#include "model/fpu.h"
#include "model/step_lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace rsn::dynamics {

namespace {

// Neurons stepped side by side by one thread: enough independent chains to hide the latency of
// each, few enough for the x87 register stack.
constexpr int kLanes = kStepLanes;

// The processors this process may run on: on Linux those of its affinity mask (a process held to
// two cores of many gets two threads, not one per core of the machine, which only take turns);
// elsewhere every core.
unsigned UsableProcessors() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) {
        return unsigned(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

double IntervalRate(uint64_t from, uint64_t to, double stepMs) {
    // Steps count from 1, so a zero `from` means no such reset. Testing `to <= from` first keeps
    // the unsigned subtraction from wrapping: resets at steps 100 and 150 with 1 ms steps give
    // 1000 / 50 = 20 Hz.
    return from == 0 || to <= from ? 0.0 : 1000 / (double(to - from) * stepMs);
}

} // namespace

double FiPoint::InitialRateHz(double stepMs) const {
    return IntervalRate(firstReset, secondReset, stepMs);
}

double FiPoint::AdaptedRateHz(double stepMs) const {
    return IntervalRate(previousReset, lastReset, stepMs);
}

std::vector<FiPoint> SweepPlain(const SliderScale& scale, uint64_t steps) {
    return SweepPlain(PresetNeuron(CellClass::RS), scale, steps);
}

std::vector<FiPoint> SweepPlain(const NeuronModel& neuron, const SliderScale& scale,
                                uint64_t steps) {
    std::vector<FiPoint> points;
    for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; ++position) {
        FiPoint point;
        point.position = position;
        point.current = scale.ValueAt(position);
        NeuronModel model = NeuronModel::StartingAt(neuron, point.current, neuron.vr, 0);
        // Cleared before each run, so that the fault read after the loop belongs to this position
        // and not to an earlier one.
        ClearFpuFlags();
        for (uint64_t step = 1; step <= steps; ++step) {
            if (model.Step().reset) {
                RecordReset(point, step);
            }
        }
        point.faulted = FpuFaultPending();
        points.push_back(point);
    }
    return points;
}

std::vector<FiPoint> Sweep(const SliderScale& scale, uint64_t steps, const SweepControl& control) {
    return Sweep(PresetNeuron(CellClass::RS), scale, steps, control);
}

std::vector<FiPoint> Sweep(const NeuronModel& neuron, const SliderScale& scale, uint64_t steps,
                           const SweepControl& control) {
    std::vector<FiPoint> points = UnrunPoints(scale);
    std::vector<SpikingSample> none;
    const NeuronModel rest = NeuronModel::StartingAt(neuron, 0, neuron.vr, 0);
    RunInGroups(int(points.size()), control, [&](int first, int count) {
        RunSweepGroup(rest, first, count, steps, points, none);
    });
    return points;
}

void RunInGroups(int total, const SweepControl& control,
                 const std::function<void(int first, int count)>& run) {
    const int allGroups = (total + kLanes - 1) / kLanes;
    const int shares = std::max(control.shares, 1);
    // Rounding up counts this share's groups: of 10 groups in 4 shares, share 1 has (10 - 1 + 3) /
    // 4 = 3, namely 1, 5 and 9.
    const int share = std::clamp(control.share, 0, shares - 1);
    // This share's groups: share, share + shares, ...
    const int groups = allGroups > share ? (allGroups - share + shares - 1) / shares : 0;
    std::atomic<int> nextGroup{0};
    auto work = [&] {
        SetUpFpu(); // the precision the model relies on, in this thread too
        for (;;) {
            // Checked before a group is claimed, so a claimed group is run whole. Several threads
            // may call `cancelled` at once, and `finished` likewise.
            if ((control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) ||
                (control.cancelled && control.cancelled())) {
                return;
            }
            // Relaxed order is enough: the atomic increment alone gives each thread a different
            // number, and the joins below make the results visible to the caller.
            const int own = nextGroup.fetch_add(1, std::memory_order_relaxed);
            if (own >= groups) {
                return;
            }
            const int group = share + own * shares;
            const int count = std::min(kLanes, total - group * kLanes);
            run(group * kLanes, count);
            if (control.done != nullptr) {
                control.done->fetch_add(count, std::memory_order_relaxed);
            }
            if (control.finished) {
                control.finished(count);
            }
        }
    };
    unsigned threads = control.threads != 0 ? control.threads : UsableProcessors();
    // The core count may come back as 0, which becomes 1; threads beyond the number of groups
    // would find nothing to do.
    threads = std::clamp(threads, 1U, unsigned(std::max(groups, 1)));
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned i = 1; i < threads; ++i) {
        workers.emplace_back(work);
    }
    work();
    // The workers hold references to this function's locals, so it must not return before they
    // end.
    for (std::thread& worker : workers) {
        worker.join();
    }
}

double LowestFiringCurrent(const std::vector<FiPoint>& points) {
    for (const FiPoint& point : points) {
        // The first hit is the lowest current only if the points are in order of rising current.
        if (point.resets > 0) {
            return point.current;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace rsn::dynamics
