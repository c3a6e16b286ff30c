/*
 * Offers the chart's spans as a submenu of exclusive choices and carries the chosen one to the
 * plotter and the settings. A click and Restore both end in Choose, which accepts only spans that
 * have a menu action. Choose saves the span only while remember is set, which Restore does first.
 */
#include "chart_span.h"

#include "guarded_slot.h"
#include "trace/tick.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include <array>

namespace {

const char* const kSpanKey = "chart/spanMs";

// Spelled out, as a screen reader reads the entries' names.
constexpr std::array kChoices{
    ChartSpan::Choice{"&Standard", rsn::kStandardSpan},
    ChartSpan::Choice{"&250 milliseconds", 250},
    ChartSpan::Choice{"&1 second", 1000},
    ChartSpan::Choice{"&5 seconds", 5000},
};

} // namespace

std::span<const ChartSpan::Choice> ChartSpan::Choices() {
    return kChoices;
}

ChartSpan::ChartSpan(rsn::TracePlotter& chartPlotter, QMenu* menu, QObject* parent)
    : QObject(parent), plotter(chartPlotter),
      spanMenu(new QMenu(QStringLiteral("Ti&me Span"), menu)), group(new QActionGroup(this)) {
    spanMenu->setAccessibleName(QStringLiteral("Chart span"));
    spanMenu->menuAction()->setStatusTip(QStringLiteral("How much of the run the chart shows"));
    group->setExclusive(true);
    for (const Choice& choice : kChoices) {
        QAction* action = spanMenu->addAction(QString::fromUtf8(choice.menuText));
        action->setCheckable(true);
        action->setChecked(choice.spanMs == plotter.Span());
        action->setData(choice.spanMs);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                rsn::GuardedSlot([this, span = choice.spanMs] { Choose(span); }));
    }
    // Being the parent of spanMenu does not make menu list it, so this still tests only the
    // entries that were there before.
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    menu->addMenu(spanMenu);
}

QAction* ChartSpan::Action(int spanMs) const {
    for (QAction* action : group->actions()) {
        if (action->data().toInt() == spanMs) {
            return action;
        }
    }
    return nullptr;
}

int ChartSpan::Span() const {
    return plotter.Span();
}

void ChartSpan::Choose(int spanMs) {
    QAction* action = Action(spanMs);
    if (action == nullptr) {
        return;
    }
    // A click has checked the action already, but Restore has not. setChecked does not emit
    // triggered, so Choose is not entered again.
    action->setChecked(true);
    plotter.SetSpan(spanMs);
    if (remember) {
        QSettings().setValue(kSpanKey, spanMs);
    }
}

void ChartSpan::Restore() {
    remember = true;
    bool read = false;
    // The read flag tells a missing or non-numeric value from a saved 0, which is kStandardSpan;
    // toInt returns 0 for both. A saved 300 converts but matches no action, so the current span
    // stays.
    const int spanMs = QSettings().value(kSpanKey).toInt(&read);
    if (read && Action(spanMs) != nullptr) { // a span this program no longer offers is not taken
        Choose(spanMs);
    }
}
