/*
 * Answers assistive technology's queries about the slider and the chart. Once
 * InstallWidgetAccessibility has registered WidgetFactory, Qt asks it for interfaces: a slider
 * gets a TValueSliderAccessible, a chart a plain QAccessibleWidget with the Chart role. The
 * slider's interface keeps no state of its own: its answers are read from the widget through
 * Slider() at each query, so text, value and range follow what it holds now. Changes go back
 * through ApplyUserValue and ApplyUserAction, and only while the slider is enabled.
 */
#include "accessibility.h"

#include "value_slider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TValueSliderAccessible::TValueSliderAccessible(TValueSlider* slider)
    : QAccessibleWidget(slider, QAccessible::Slider) {}

// The cast holds because the constructor accepts only a TValueSlider.
TValueSlider* TValueSliderAccessible::Slider() const {
    return static_cast<TValueSlider*>(widget());
}

QString TValueSliderAccessible::ValueText() const {
    return Slider()->ValueUnit().isEmpty()
               ? Slider()->ValueText()
               : Slider()->ValueText() + QLatin1Char(' ') + Slider()->ValueUnit();
}

QString TValueSliderAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return Slider()->accessibleName().isEmpty() ? Slider()->CaptionLine1()
                                                    : Slider()->accessibleName();
    case QAccessible::Value:
        return ValueText();
    case QAccessible::Description:
        // AT-SPI carries only the number of a value: the text with its unit goes here too.
        // The value, then what the slider is told to add (why it is locked).
        return Slider()->accessibleDescription().isEmpty()
                   ? ValueText()
                   : ValueText() + QStringLiteral(". ") + Slider()->accessibleDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}

void* TValueSliderAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        // The cast moves the pointer to the QAccessibleValueInterface base; with two bases, a bare
        // this turned into void* would give the caller the wrong address.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QVariant TValueSliderAccessible::currentValue() const {
    return static_cast<double>(Slider()->Value());
}

void TValueSliderAccessible::setCurrentValue(const QVariant& value) {
    bool ok = false;
    const double requested = value.toDouble(&ok);
    // NaN is refused here because it compares false with both bounds and would pass through the
    // clamp below; an infinity goes on and ends at plus or minus FLT_MAX, and 1e300 likewise
    // becomes FLT_MAX.
    if (!ok || std::isnan(requested) || !Slider()->isEnabled()) {
        return;
    }
    // Clamped first: a double beyond the floats has no float to convert to.
    Slider()->ApplyUserValue(
        static_cast<float>(std::clamp(requested, -double{FLT_MAX}, double{FLT_MAX})));
}

QVariant TValueSliderAccessible::maximumValue() const {
    return static_cast<double>(Slider()->SignalSettings().valueTo);
}

QVariant TValueSliderAccessible::minimumValue() const {
    return static_cast<double>(Slider()->SignalSettings().valueFrom);
}

QVariant TValueSliderAccessible::minimumStepSize() const {
    return static_cast<double>(Slider()->SignalSettings().Step());
}

QStringList TValueSliderAccessible::actionNames() const {
    return QAccessibleWidget::actionNames() << QAccessibleActionInterface::increaseAction()
                                            << QAccessibleActionInterface::decreaseAction();
}

void TValueSliderAccessible::doAction(const QString& actionName) {
    // Stands before the dispatch, so a disabled slider ignores the inherited actions too.
    if (!Slider()->isEnabled()) {
        return;
    }
    if (actionName == QAccessibleActionInterface::increaseAction()) {
        Slider()->ApplyUserAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (actionName == QAccessibleActionInterface::decreaseAction()) {
        Slider()->ApplyUserAction(QAbstractSlider::SliderSingleStepSub);
    } else {
        QAccessibleWidget::doAction(actionName);
    }
}

QStringList TValueSliderAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == QAccessibleActionInterface::increaseAction()) {
        return {QStringLiteral("Up")};
    }
    if (actionName == QAccessibleActionInterface::decreaseAction()) {
        return {QStringLiteral("Down")};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

namespace {

QAccessibleInterface* WidgetFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    // Qt tries the object's own class name, then those of its base classes, so a subclass of
    // TValueSlider can match here too; the name match is what the static_cast relies on.
    if (className == QLatin1String("TValueSlider")) {
        return new TValueSliderAccessible(static_cast<TValueSlider*>(widget));
    }
    if (className == QLatin1String("TDataChart")) {
        return new QAccessibleWidget(widget, QAccessible::Chart);
    }
    // Null lets Qt go on to its other factories and the base class names.
    return nullptr;
}

} // namespace

namespace rsn {

void InstallWidgetAccessibility() {
    QAccessible::installFactory(WidgetFactory);
}

} // namespace rsn
