#pragma once
// What a chart shows, without any widget: an ordered list of drawing items (pen moves and lines)
// and the X and Y ranges of its layers (layer 1's are the ones drawn), and the run's latest
// samples, of which a wide span shows the newest. The tick fills it and a view shows it. None of
// these operations repaints; ShowGraf() asks the view to.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rsn {

// Colours are 0x00BBGGRR values.
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kBlue = 0xFF0000;

enum class ItemKind : uint8_t { MoveTo, DrawTo };

struct ChartItem {
    ItemKind kind;
    double x;
    double y;
    uint32_t color; // DataColor when the item was appended
};

// One 1 ms sample of the run as the chart keeps it: the current (red) and the potential (blue)
// from before the step to after it.
struct TraceSample {
    float I;
    float fromV;
    float v;
};

struct ScaleRange {
    double RangeLow;
    double RangeHigh;
};

class ChartContents {
public:
    ChartContents();
    ChartContents(const ChartContents&) = delete;
    ChartContents& operator=(const ChartContents&) = delete;

    uint32_t DataColor = kBlue; // colour of the items appended from now on

    void ClearGraf(); // every item goes; the ranges stay
    void SetRange(int Layer, long double xLo, long double yLo, long double xHi, long double yHi);
    const ScaleRange& Scale1X() const;
    const ScaleRange& Scale1Y() const;
    // Whether the current has an axis of its own: layer 2's Y range, in pA, at the right. Off
    // (as the chart starts), both traces are drawn against layer 1's Y range, 10 pA at the
    // height of 10 mV; on, the red items and the samples' current against layer 2's.
    bool CurrentAxis() const { return currentAxis_; }
    void SetCurrentAxis(bool on);
    // Whether the newest shown sample's potential is marked (a paused run's single steps, each
    // narrower than a pixel column at a wide span). Off as the chart starts.
    bool NewestMarked() const { return newestMarked_; }
    void SetNewestMarked(bool on);
    void MoveTo(double x, double y);
    void DrawTo(double x, double y);
    void RemoveFirstItem(); // nothing happens on an empty list
    void ScaleAllItems(double kx, double dx, double ky, double dy);

    // Asks the view showing these contents to repaint them: the request given to
    // SetRepaintRequest, or nothing while no view shows them.
    void ShowGraf() const {
        if (repaintRequest_) {
            repaintRequest_();
        }
    }
    void SetRepaintRequest(std::function<void()> request) { repaintRequest_ = std::move(request); }

    // Together, these tell one state of the items and ranges from every other, across all
    // contents (DataColor aside), so that a view can tell whether what it drew still stands:
    // the identity is unique to this object, the revision changes with every change.
    uint64_t Identity() const { return identity_; }
    uint64_t Revision() const { return revision_; }

    size_t ItemCount() const;
    const ChartItem& Item(size_t index) const; // 0 is the oldest; throws std::out_of_range
    // Calls visit(item) for every item, oldest first.
    template <typename Visit> void ForEachItem(Visit&& visit) const {
        // The ring holds at most two runs of items: from head_ to the end of the storage, then
        // from its start.
        const size_t first = count_ < capacity_ - head_ ? count_ : capacity_ - head_;
        for (const ChartItem *item = items_.get() + head_, *end = item + first; item != end;
             ++item) {
            visit(*item);
        }
        for (const ChartItem *item = items_.get(), *end = item + (count_ - first); item != end;
             ++item) {
            visit(*item);
        }
    }

    // The run's latest samples, oldest first; beyond kMostSamples the oldest goes.
    static constexpr size_t kMostSamples = 5000;
    void AppendSample(const TraceSample& sample);
    void ClearSamples();
    size_t SampleCount() const { return sampleCount_; }
    const TraceSample& Sample(size_t index) const; // 0 is the oldest; throws std::out_of_range
    // Calls visit(sample) for every sample from index `first` on, oldest first.
    template <typename Visit> void ForEachSample(size_t first, Visit&& visit) const {
        for (size_t i = first; i < sampleCount_;) {
            const size_t slot =
                sampleHead_ + i < kMostSamples ? sampleHead_ + i : sampleHead_ + i - kMostSamples;
            // The run of the ring from this slot to its end, or to the last sample.
            const size_t run = std::min(sampleCount_ - i, kMostSamples - slot);
            for (const TraceSample *sample = samples_.data() + slot, *end = sample + run;
                 sample != end; ++sample) {
                visit(*sample);
            }
            i += run;
        }
    }
    // The newest `count` samples are drawn, the newest ending at X `newestX` and each one unit
    // wide, after the items: each pixel column with the least and the greatest value of its
    // samples. 0 draws none (as before the first call).
    void ShowSamples(size_t count, double newestX);
    size_t ShownSamples() const { return shownSamples_; }
    double NewestSampleX() const { return newestSampleX_; }

    // Layers are numbered 1..kLayers; SetRange with any other number changes nothing.
    static constexpr int kLayers = 16;
    const ScaleRange& ScaleX(int Layer) const; // Layer within 1..kLayers
    const ScaleRange& ScaleY(int Layer) const;

    // Items held without allocating. A list that outgrows it grows by another block of this
    // size, keeping its order; a run of the trace never holds more than 388 items.
    static constexpr size_t kAllocSize = 1000;
    size_t Capacity() const { return capacity_; }

private:
    void Append(ItemKind kind, double x, double y);
    void Grow();

    // A ring: the oldest item is at head_, the others follow it, wrapping at capacity_.
    std::unique_ptr<ChartItem[]> items_;
    size_t capacity_ = 0;
    size_t head_ = 0;
    size_t count_ = 0;
    std::array<ScaleRange, kLayers> x_{};
    std::array<ScaleRange, kLayers> y_{};
    std::vector<TraceSample> samples_; // a ring, kMostSamples long once the first is appended
    size_t sampleHead_ = 0;
    size_t sampleCount_ = 0;
    size_t shownSamples_ = 0;
    double newestSampleX_ = 0;
    std::function<void()> repaintRequest_;
    bool currentAxis_ = false;
    bool newestMarked_ = false;
    uint64_t identity_;
    uint64_t revision_ = 0;
};

} // namespace rsn
