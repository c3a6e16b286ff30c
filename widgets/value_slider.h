#pragma once
// A vertical instrument slider: an integer position over a float value range, a value box with
// its unit, a track with a knob between two scales, and two caption lines.

#include "model/slider_scale.h"

#include <QString>
#include <QWidget>

class TValueSlider : public QWidget {
    Q_OBJECT
public:
    explicit TValueSlider(QWidget* parent = nullptr);

    // Design settings; set them while the window is built, before connecting OnValueChange.
    void SetSignalSettings(const rsn::SliderScale& scale); // ValueFrom/To, DigitalFrom/To
    void SetValueFormatDecimals(int decimals);             // "##0.0" -> 1
    void SetValueUnit(const QString& unit);                // "pA"
    void SetNames(const QString& name1, const QString& name2);
    void SetScaleSteps(int steps, int subSteps); // 5, 5: labels 70, 56, ... 0

    int Digit() const;     // the position
    float Value() const;   // the value at the position
    // Setting Value: clamp, Round half to even to a position, then applied as a position change
    // made by the program: no OnValueChange.
    void SetValue(float value);

    // Applies a new position from a user action (keys, wheel, mouse): clamped; nothing happens
    // when it equals the current one; otherwise stored, Value updated, repainted, then
    // OnValueChange(this).
    void ApplyUserPosition(qint64 position);

    QSize sizeHint() const override; // the design size 105 x 289

signals:
    void OnValueChange(TValueSlider* Sender);

    // ... protected event handlers (paintEvent, keyPressEvent, wheelEvent, mouse*) and the
    // geometry helpers (track rectangle, knob band, position under a pointer height) are the
    // implementer's, with the pointer-height formula public for tests:
public:
    int PositionAtHeight(int y) const;
    QRect TrackRect() const;
};
