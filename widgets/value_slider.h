#pragma once
// A vertical instrument slider: an integer position over a float value range, a value box with
// its unit, a track with a knob between two scales, and two caption lines. The position is a
// QAbstractSlider's value, so its range, steps (singleStep 1, pageStep 10), the Up, Down, Page Up,
// Page Down, Home and End keys and the signals valueChanged, actionTriggered, sliderPressed,
// sliderMoved and sliderReleased are Qt's; the look, the pointer, the wheel and the float value
// are the slider's own.

#include "model/slider_scale.h"

#include <QAbstractSlider>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

class TValueSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit TValueSlider(QWidget* parent = nullptr);

    // Settings; set them while the window is built, before connecting OnValueChange.
    void SetSignalSettings(const rsn::SliderScale& scale); // ValueFrom/To, DigitalFrom/To
    void SetValueFormatDecimals(int decimals);             // "##0.0" -> 1
    void SetValueUnit(const QString& unit);                // "pA"
    void SetNames(const QString& name1, const QString& name2);
    void SetScaleSteps(int steps, int subSteps); // 5, 5: labels 70, 56, ... 0

    int Digit() const;   // the position
    float Value() const; // the value at the position
    // Setting Value: clamp, Round half to even to a position, then applied as a position change
    // made by the program (QAbstractSlider::setValue): valueChanged, but no OnValueChange.
    void SetValue(float value);

    // Applies a new position from a user action (wheel, mouse): clamped; nothing happens when it
    // equals the current one; otherwise moved there (actionTriggered(SliderMove), valueChanged),
    // repainted, then OnValueChange(this).
    void ApplyUserPosition(qint64 position);
    // Triggers a slider action of the user (a key, an assistive technology's step): as
    // QAbstractSlider::triggerAction, then OnValueChange(this) when the position changed.
    void ApplyUserAction(SliderAction action);
    // Applies a value from a user (assistive technology): rounded to a position as SetValue
    // does, then applied as ApplyUserPosition, with its OnValueChange.
    void ApplyUserValue(float value);

    QSize sizeHint() const override; // the default size 105 x 289

    // The settings as set (class defaults: values 0..100 over positions 0..1000).
    const rsn::SliderScale& SignalSettings() const { return scale_; }
    int ValueFormatDecimals() const { return decimals_; }
    const QString& ValueUnit() const { return unit_; }
    const QString& CaptionLine1() const { return name1_; }
    // The arrow keys and the wheel move singleStep() positions (1), Page Up and Page Down
    // pageStep() (10).

    // The text of the value box: Value with ValueFormatDecimals decimals, ties rounded away
    // from zero ("##0.0": 10.0, 9.9, 0.0, 70.0; rsn::FormatFixed).
    QString ValueText() const;

signals:
    void OnValueChange(TValueSlider* Sender);

public:
    // The geometry: the position under a pointer height and the rectangles of the parts.
    int PositionAtHeight(int y) const;
    // The track: the knob's centre runs from its bottom row (DigitalFrom) to its top row
    // (DigitalTo); the drawn groove is this rectangle.
    QRect TrackRect() const;
    // The knob drawn for the current position.
    QRect KnobRect() const;
    // Where a left press counts as on the track: as wide as the knob, reaching half a knob's
    // height beyond each end of the track.
    QRect KnobBand() const;
    // The black box that shows the value.
    QRect ValueBoxRect() const;

protected:
    void sliderChange(SliderChange change) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Where everything goes at the present size and settings. Laid out when first needed and
    // again after a change of size, settings, style or font; painting only reads it.
    struct Layout {
        QSize size;
        QRect inner;     // inside the outer frame and its spacing
        QRect valueBox;  // with its frame
        QRect valueArea; // where the value's text is right-aligned
        QRect unit;
        QRect track; // the groove; the knob's centre runs from its bottom row to its top row
        QRect name1;
        QRect name2;
        std::vector<QRect> ticks; // both scales
        struct Label {
            QString text;
            QRect left; // right-aligned in it
            QRect right;
        };
        std::vector<Label> labels;
    };
    const Layout& CurrentLayout() const;
    Layout ComputeLayout() const;
    void Relayout();
    int KnobCentreY(int32_t position) const;

    void PaintValueBox(QPainter& p, const QColor& face, bool enabled) const;
    void PaintScales(QPainter& p, bool enabled) const;
    void PaintTrack(QPainter& p, const QColor& face, bool enabled) const;
    void PaintCaptions(QPainter& p, bool enabled) const;
    void KeepOwnPaintingAttributes();
    // OnValueChange(this) when a user's action moved the position away from `before`.
    void NotifyUserChange(int before);

    rsn::SliderScale scale_{0.0F, 100.0F, 0, 1000};
    int decimals_ = 1;
    QString unit_;
    QString name1_;
    QString name2_;
    int steps_ = 5;
    int subSteps_ = 5;
    int wheelRemainder_ = 0; // wheel delta short of a whole notch (120)

    QFont valueFont_;
    QFont scaleFont_;
    QFont captionFont_;
    mutable Layout layout_;
    mutable bool layoutValid_ = false;
};
