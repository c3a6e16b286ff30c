#pragma once
// What a chart shows, without any widget: an ordered list of drawing items (pen moves and lines)
// and the X and Y ranges of layer 1. None of these operations repaints; ShowGraf() does.

#include <cstddef>
#include <cstdint>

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

struct ScaleRange {
    double RangeLow;
    double RangeHigh;
};

class ChartContents {
public:
    ChartContents();
    virtual ~ChartContents() = default;
    ChartContents(const ChartContents&) = delete;
    ChartContents& operator=(const ChartContents&) = delete;

    uint32_t DataColor = kBlue; // colour of the items appended from now on

    void ClearGraf(); // every item goes; the ranges stay
    void SetRange(int Layer, long double xLo, long double yLo, long double xHi, long double yHi);
    const ScaleRange& Scale1X() const;
    const ScaleRange& Scale1Y() const;
    void MoveTo(double x, double y);
    void DrawTo(double x, double y);
    void RemoveFirstItem(); // nothing happens on an empty list
    void ScaleAllItems(double kx, double dx, double ky, double dy);

    // Repaints the whole chart; a chart without a display has nothing to repaint.
    virtual void ShowGraf() {}

    size_t ItemCount() const;
    const ChartItem& Item(size_t index) const; // 0 is the oldest
    // ... storage is the implementer's choice (fixed ring of at least 388 items, O(1) per op)
};

} // namespace rsn
