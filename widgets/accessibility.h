#pragma once
// How the program's own widgets present themselves to assistive technology (AT-SPI on Linux,
// UI Automation on Windows): the value slider as a slider with a value in its unit, the chart as
// a chart. Qt's own controls do this by themselves.

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class TValueSlider;

// The value slider: role Slider; its name is the accessible name, or else its first caption
// line; its value text, and its description unless one is set, is the value box's text with the
// unit ("10.0 pA"); the value box is part of it, not a child. The value interface gives Value, the
// ends of the range and one position's step; setting a value acts as the user does
// (TValueSlider::ApplyUserValue). Increase and decrease actions move one step, as the arrow keys
// do. Qt's own interface for a QAbstractSlider would give the positions 0..1000 and no unit; the
// value-change events are Qt's, sent by QAbstractSlider::setValue.
class TValueSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TValueSliderAccessible(TValueSlider* slider);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    TValueSlider* Slider() const;
    QString ValueText() const; // "10.0 pA"
};

namespace rsn {

// Makes Qt use the interfaces above for the program's widgets (the chart by its class name,
// TDataChart). Call it once before the widgets are built; more calls do nothing more.
void InstallWidgetAccessibility();

} // namespace rsn
