/*
 * Holds what a chart draws as two rings: items, whose storage grows by a block when full, and
 * samples, whose fixed storage overwrites the oldest. Both are addressed from a head index plus a
 * count, so dropping the oldest entry moves no data. Changes made through the methods here advance
 * revision_, which a view can compare with the value it last drew. Assigning DataColor does not,
 * as it only affects items appended later.
 */
#include "chart_contents.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace rsn {

namespace {

// Extended precision, rounded once to double, as every coordinate of the trace is computed.
double Affine(double k, double value, double offset) {
    // Casting k alone is enough: value and offset are then converted too, so the product and the
    // sum are both computed in long double.
    return static_cast<double>(static_cast<long double>(k) * value + offset);
}

// Atomic, so that objects constructed on different threads still get different numbers; the first
// one gets 1.
std::atomic<uint64_t> lastIdentity{0};

} // namespace

ChartContents::ChartContents()
    : items_(std::make_unique<ChartItem[]>(kAllocSize)), capacity_(kAllocSize),
      identity_(++lastIdentity) {
    for (int layer = 0; layer < kLayers; ++layer) {
        x_[layer] = ScaleRange{0, 100};
        y_[layer] = ScaleRange{0, 100};
    }
    x_[0] = ScaleRange{0, 30};   // the time axis
    y_[0] = ScaleRange{-60, 70}; // mV; both traces are drawn against it
    y_[1] = ScaleRange{0, 70};   // "Input I (pA)", never shown
}

void ChartContents::ClearGraf() {
    // The storage and its capacity stay, so refilling a list that had grown needs no new
    // allocation.
    head_ = 0;
    count_ = 0;
    ++revision_;
}

void ChartContents::SetRange(int Layer, long double xLo, long double yLo, long double xHi,
                             long double yHi) {
    if (Layer < 1 || Layer > kLayers) {
        return;
    }
    const auto index = static_cast<size_t>(Layer - 1);
    x_[index] = ScaleRange{static_cast<double>(xLo), static_cast<double>(xHi)};
    y_[index] = ScaleRange{static_cast<double>(yLo), static_cast<double>(yHi)};
    ++revision_;
}

void ChartContents::SetCurrentAxis(bool on) {
    // Setting the same value again leaves the revision alone, so a finished drawing still counts
    // as current.
    if (on != currentAxis_) {
        currentAxis_ = on;
        ++revision_;
    }
}

void ChartContents::SetNewestMarked(bool on) {
    if (on != newestMarked_) {
        newestMarked_ = on;
        ++revision_;
    }
}

const ScaleRange& ChartContents::Scale1X() const {
    return x_[0];
}

const ScaleRange& ChartContents::Scale1Y() const {
    return y_[0];
}

const ScaleRange& ChartContents::ScaleX(int Layer) const {
    // Layer 0 wraps to a huge index, so at() throws std::out_of_range for it as for 17, whereas
    // SetRange ignores both.
    return x_.at(static_cast<size_t>(Layer - 1));
}

const ScaleRange& ChartContents::ScaleY(int Layer) const {
    return y_.at(static_cast<size_t>(Layer - 1));
}

void ChartContents::MoveTo(double x, double y) {
    Append(ItemKind::MoveTo, x, y);
}

void ChartContents::DrawTo(double x, double y) {
    Append(ItemKind::DrawTo, x, y);
}

void ChartContents::RemoveFirstItem() {
    if (count_ == 0) {
        return;
    }
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    --count_;
    ++revision_;
}

void ChartContents::ScaleAllItems(double kx, double dx, double ky, double dy) {
    // The ring holds at most two runs of items: from head_ to the end of the storage, then
    // from its start.
    const size_t first = std::min(count_, capacity_ - head_);
    auto scale = [&](ChartItem* item, size_t count) {
        for (ChartItem* end = item + count; item != end; ++item) {
            item->x = Affine(kx, item->x, dx);
            item->y = Affine(ky, item->y, dy);
        }
    };
    // With capacity 1000, head_ 900 and 250 items, this scales slots 900 to 999 and the next call
    // slots 0 to 149. Without a wrap the second count is 0.
    scale(items_.get() + head_, first);
    scale(items_.get(), count_ - first);
    ++revision_;
}

size_t ChartContents::ItemCount() const {
    return count_;
}

const ChartItem& ChartContents::Item(size_t index) const {
    if (index >= count_) {
        throw std::out_of_range("chart item index out of range");
    }
    // head_ is below capacity_ and index below count_, so one subtraction is enough to wrap: head_
    // 990 and index 15 give 1005, slot 5 of 1000.
    const size_t slot = head_ + index;
    return items_[slot < capacity_ ? slot : slot - capacity_];
}

void ChartContents::AppendSample(const TraceSample& sample) {
    if (samples_.empty()) {
        samples_.resize(kMostSamples);
    }
    const size_t slot = sampleHead_ + sampleCount_;
    samples_[slot < kMostSamples ? slot : slot - kMostSamples] = sample;
    // When full, the slot just written was the oldest sample's, so the head moves on: head 3 gives
    // 5003, slot 3, and the head becomes 4.
    if (sampleCount_ == kMostSamples) {
        sampleHead_ = sampleHead_ + 1 == kMostSamples ? 0 : sampleHead_ + 1;
    } else {
        ++sampleCount_;
    }
    ++revision_;
}

void ChartContents::ClearSamples() {
    // The storage and the values set by ShowSamples stay as they are.
    sampleHead_ = 0;
    sampleCount_ = 0;
    ++revision_;
}

const TraceSample& ChartContents::Sample(size_t index) const {
    if (index >= sampleCount_) {
        throw std::out_of_range("chart sample index out of range");
    }
    const size_t slot = sampleHead_ + index;
    return samples_[slot < kMostSamples ? slot : slot - kMostSamples];
}

void ChartContents::ShowSamples(size_t count, double newestX) {
    shownSamples_ = count;
    newestSampleX_ = newestX;
    ++revision_;
}

void ChartContents::Append(ItemKind kind, double x, double y) {
    // This must come before the slot is computed, because Grow changes head_ and capacity_.
    if (count_ == capacity_) {
        Grow();
    }
    const size_t slot = head_ + count_;
    items_[slot < capacity_ ? slot : slot - capacity_] = ChartItem{kind, x, y, DataColor};
    ++count_;
    ++revision_;
}

void ChartContents::Grow() {
    const size_t capacity = capacity_ + kAllocSize;
    auto items = std::make_unique<ChartItem[]>(capacity);
    for (size_t i = 0; i < count_; ++i) {
        // Item() still reads through the old storage, head_ and capacity_, so these are replaced
        // only after the loop. Copying oldest first unwraps the ring, which is why head_ can
        // become 0. References obtained from Item() before this dangle afterwards.
        items[i] = Item(i);
    }
    items_ = std::move(items);
    capacity_ = capacity;
    head_ = 0;
}

} // namespace rsn
