#pragma once
// The chart's span, chosen in the chart's menu: Span ▸ Standard (the window of 81 ticks, 96 under
// a fixed X axis), 250 milliseconds, 1 second or 5 seconds. A choice applies at once, running or
// not: the chart shows as much of the run as fits in the new span. The span is the chart's view
// alone; the run does not change with it.

#include <QObject>

#include <span>

class QAction;
class QActionGroup;
class QMenu;

namespace rsn {
class TracePlotter;
}

class ChartSpan : public QObject {
    Q_OBJECT
public:
    struct Choice {
        const char* menuText; // with its accelerator
        int spanMs;           // rsn::kStandardSpan for the standard window
    };
    static std::span<const Choice> Choices();

    // Adds the Span submenu to `menu`; the plotter is the chart's.
    ChartSpan(rsn::TracePlotter& plotter, QMenu* menu, QObject* parent);

    QMenu* Menu() const { return spanMenu; }
    // The entry of a span of Choices(), or null.
    QAction* Action(int spanMs) const;
    int Span() const;
    // As the menu chooses: the entry checked and the chart redrawn.
    void Choose(int spanMs);

    // From now on each choice is kept in the settings; the span kept last is chosen again.
    void Restore();

private:
    rsn::TracePlotter& plotter;
    QMenu* spanMenu;
    QActionGroup* group;
    bool remember = false;
};
