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

ChartSpan::ChartSpan(rsn::TracePlotter& plotter, QMenu* menu, QObject* parent)
    : QObject(parent), plotter_(plotter), menu_(new QMenu(QStringLiteral("Ti&me Span"), menu)),
      group_(new QActionGroup(this)) {
    menu_->setAccessibleName(QStringLiteral("Chart span"));
    menu_->menuAction()->setStatusTip(QStringLiteral("How much of the run the chart shows"));
    group_->setExclusive(true);
    for (const Choice& choice : kChoices) {
        QAction* action = menu_->addAction(QString::fromUtf8(choice.menuText));
        action->setCheckable(true);
        action->setChecked(choice.spanMs == plotter_.Span());
        action->setData(choice.spanMs);
        group_->addAction(action);
        connect(action, &QAction::triggered, this,
                rsn::GuardedSlot([this, span = choice.spanMs] { Choose(span); }));
    }
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    menu->addMenu(menu_);
}

QAction* ChartSpan::Action(int spanMs) const {
    for (QAction* action : group_->actions()) {
        if (action->data().toInt() == spanMs) {
            return action;
        }
    }
    return nullptr;
}

int ChartSpan::Span() const {
    return plotter_.Span();
}

void ChartSpan::Choose(int spanMs) {
    QAction* action = Action(spanMs);
    if (action == nullptr) {
        return;
    }
    action->setChecked(true);
    plotter_.SetSpan(spanMs);
    if (remember_) {
        QSettings().setValue(kSpanKey, spanMs);
    }
}

void ChartSpan::Restore() {
    remember_ = true;
    bool read = false;
    const int spanMs = QSettings().value(kSpanKey).toInt(&read);
    if (read && Action(spanMs) != nullptr) { // a span this program no longer offers is not taken
        Choose(spanMs);
    }
}
