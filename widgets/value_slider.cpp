#include "value_slider.h"

#include "draw/scale_font.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>

// Geometry, in pixels of the default size 105 x 289. The value box sits at the top, the two
// caption lines at the bottom, and the track takes the height between them (200 pixels at the
// default size, so a pixel of pointer height is 5 positions, 0.35 pA in the program's window).
namespace {

constexpr int kDefaultWidth = 105;
constexpr int kDefaultHeight = 289;

constexpr int kOuterBevel = 2;   // raised frame of the whole slider
constexpr int kOuterSpacing = 5; // between the frame and the contents
constexpr int kValueBevel = 2;   // lowered frame of the value box
constexpr int kValueBoxWidth = 58;
constexpr int kValueBoxHeight = 22;
constexpr int kValuePadding = 3; // between the value's last digit and the box's frame
constexpr int kUnitGap = 5;      // between the value box and the unit
constexpr int kCaptionLineHeight = 15;
constexpr int kTrackMargin = 11; // rows between the track's ends and the box or the captions

constexpr int kGrooveWidth = 5;
constexpr int kKnobWidth = 21;
constexpr int kKnobHeight = 11;
constexpr int kTickGap = 2; // between the knob's sides and the scales' ticks
constexpr int kMajorTick = 8;
constexpr int kMinorTick = 4;
constexpr int kLabelGap = 3; // between the labels and the long ticks

constexpr int kWheelNotch = 120;

// Colours of the instrument; the face is the palette's window colour.
const QColor kTrench{0, 128, 0};      // the track: green
const QColor kKnobFocus{0, 255, 0};   // the knob while the slider has the focus: lime
const QColor kKnobNoFocus{0, 128, 0}; // the knob otherwise: green
const QColor kValueText{0, 255, 0};   // lime on black
const QColor kScaleColour{0, 0, 0};
const QColor kCaptionColour{0, 0, 0};
const QColor kHighlight{255, 255, 255};
const QColor kShadow{160, 160, 160};
const QColor kDarkShadow{105, 105, 105};
const QColor kDisabledTrench{128, 128, 128};
const QColor kDisabledKnob{192, 192, 192};
const QColor kDisabledText{128, 128, 128};

// The value: a bold sans serif in place of the Windows "System" font, 13 pixels.
QFont ValueFont() {
    return rsn::PixelFont({"DejaVu Sans", "Liberation Sans", "Arial"}, 13, true);
}
// Scale labels: Arial, 11 pixels, or its metric twin.
QFont ScaleFont() {
    return rsn::PixelFont({"Liberation Sans", "Arial", "DejaVu Sans"}, 11);
}
// Caption lines and unit: 13 pixels in place of "MS Sans Serif".
QFont CaptionFont() {
    return rsn::PixelFont({"Liberation Sans", "DejaVu Sans", "MS Sans Serif"}, 13);
}

// A frame `width` pixels wide just inside `r`: raised (light top and left, dark bottom and right)
// or lowered (the reverse), each ring one pixel.
void DrawBevel(QPainter& p, const QRect& r, bool raised, int width, const QColor& face) {
    // Rings from the outside in: {top-left colour, bottom-right colour}.
    const std::array<std::array<QColor, 2>, 2> raisedRings{
        {{kHighlight, kDarkShadow}, {face.lighter(106), kShadow}}};
    const std::array<std::array<QColor, 2>, 2> loweredRings{
        {{kShadow, kHighlight}, {kDarkShadow, face}}};
    QRect ring = r;
    for (int i = 0; i < width && ring.width() > 1 && ring.height() > 1; ++i) {
        const auto& colours = raised ? raisedRings[std::min(i, 1)] : loweredRings[std::min(i, 1)];
        p.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), colours[0]);
        p.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), colours[0]);
        p.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), colours[1]);
        p.fillRect(QRect(ring.right(), ring.top() + 1, 1, ring.height() - 1), colours[1]);
        ring.adjust(1, 1, -1, -1);
    }
}

// Draws a text in its place as drawText does; one wider than its place (a value or label such
// as -1200.0 on a range that reaches it) is squeezed across to fit rather than cut.
void DrawFitted(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text) {
    const int width = p.fontMetrics().horizontalAdvance(text);
    if (width <= r.width() || r.width() <= 0) {
        p.drawText(r, align, text);
        return;
    }
    const double squeeze = double(r.width()) / double(width);
    p.save();
    p.translate(r.left(), 0);
    p.scale(squeeze, 1);
    p.drawText(QRectF(0, r.top(), width, r.height()), align, text);
    p.restore();
}

} // namespace

TValueSlider::TValueSlider(QWidget* parent)
    : QAbstractSlider(parent), valueFont_(ValueFont()), scaleFont_(ScaleFont()),
      captionFont_(CaptionFont()) {
    // StrongFocus (Tab and click) rather than WheelFocus: a wheel turned while the pointer just
    // passes over the slider must not take the focus and change the input current unnoticed.
    // The wheel acts only while the slider already has the focus, as on a platform that sends
    // wheel messages to the focused control.
    setFocusPolicy(Qt::StrongFocus);
    KeepOwnPaintingAttributes();
    setOrientation(Qt::Vertical);
    setRange(scale_.digitalFrom, scale_.digitalTo);
    setSingleStep(1);
    setPageStep(10);
    resize(sizeHint());
}

void TValueSlider::SetSignalSettings(const rsn::SliderScale& scale) {
    const bool valuesOk = std::isfinite(scale.valueFrom) && std::isfinite(scale.valueTo) &&
                          scale.valueTo > scale.valueFrom &&
                          static_cast<long double>(scale.valueTo) - scale.valueFrom <= FLT_MAX;
    if (!valuesOk || scale.digitalTo <= scale.digitalFrom) {
        throw std::invalid_argument(
            "TValueSlider: ValueTo must lie above ValueFrom and DigitalTo above DigitalFrom");
    }
    // The value set so far is kept: it is placed anew on the new scale. The range passes through
    // one that holds both the old and the new position, so that the position moves at most once,
    // straight to its new place, rather than first to an end of the new range.
    const float value = Value();
    scale_ = scale;
    const int32_t position = scale_.PositionFor(value);
    setRange(std::min(minimum(), scale_.digitalFrom), std::max(maximum(), scale_.digitalTo));
    setValue(position);
    setRange(scale_.digitalFrom, scale_.digitalTo);
    Relayout(); // the labels
}

void TValueSlider::SetValueFormatDecimals(int decimals) {
    decimals_ = std::clamp(decimals, 0, rsn::kMaxFixedDecimals);
    update();
}

void TValueSlider::SetValueUnit(const QString& unit) {
    unit_ = unit;
    Relayout();
}

void TValueSlider::SetNames(const QString& name1, const QString& name2) {
    name1_ = name1;
    name2_ = name2;
    update();
}

void TValueSlider::SetScaleSteps(int steps, int subSteps) {
    steps_ = std::clamp(steps, 1, 100);
    subSteps_ = std::clamp(subSteps, 1, 100);
    Relayout();
}

int TValueSlider::Digit() const {
    return value();
}

float TValueSlider::Value() const {
    return scale_.ValueAt(value());
}

void TValueSlider::SetValue(float value) {
    setValue(scale_.PositionFor(value));
}

void TValueSlider::ApplyUserPosition(qint64 position) {
    const int before = value();
    setSliderPosition(scale_.Clamp(position)); // tracking: triggers SliderMove, then setValue
    NotifyUserChange(before);
}

void TValueSlider::ApplyUserAction(SliderAction action) {
    const int before = value();
    triggerAction(action);
    NotifyUserChange(before);
}

void TValueSlider::ApplyUserValue(float value) {
    ApplyUserPosition(scale_.PositionFor(value));
}

void TValueSlider::NotifyUserChange(int before) {
    if (value() != before) {
        emit OnValueChange(this);
    }
}

void TValueSlider::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change); // repaints
    if (change == SliderValueChange) {
        // setValue has told assistive technology of the new value, on every change by the user
        // or by the program; the description carries it with its unit.
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

QSize TValueSlider::sizeHint() const {
    return {kDefaultWidth, kDefaultHeight};
}

QString TValueSlider::ValueText() const {
    return QString::fromStdString(rsn::FormatFixed(Value(), decimals_));
}

void TValueSlider::Relayout() {
    layoutValid_ = false;
    update();
}

const TValueSlider::Layout& TValueSlider::CurrentLayout() const {
    // The size is checked here rather than in a resize event: a hidden widget gets its resize
    // event only when it is shown, and the geometry is asked for before that.
    if (!layoutValid_ || layout_.size != size()) {
        layout_ = ComputeLayout();
        layoutValid_ = true;
    }
    return layout_;
}

TValueSlider::Layout TValueSlider::ComputeLayout() const {
    Layout l;
    l.size = size();
    const QRect all = rect();
    const int inset = kOuterBevel + kOuterSpacing;
    l.inner = all.adjusted(inset, inset, -inset, -inset);
    const int centreX = all.left() + all.width() / 2;

    const int unitWidth =
        unit_.isEmpty() ? 0 : QFontMetrics(captionFont_).horizontalAdvance(unit_) + 1;
    const int boxWidth = std::min(kValueBoxWidth, l.inner.width());
    const int groupWidth = boxWidth + (unitWidth > 0 ? kUnitGap + unitWidth : 0);
    const int boxLeft = l.inner.left() + std::max(0, (l.inner.width() - groupWidth) / 2);
    l.valueBox = QRect(boxLeft, l.inner.top(), boxWidth, kValueBoxHeight);
    l.valueArea =
        l.valueBox.adjusted(kValueBevel, kValueBevel, -(kValueBevel + kValuePadding), -kValueBevel);
    l.unit = QRect(l.valueBox.right() + 1 + kUnitGap, l.valueBox.top(), unitWidth, kValueBoxHeight);

    l.name2 = QRect(l.inner.left(), l.inner.bottom() + 1 - kCaptionLineHeight, l.inner.width(),
                    kCaptionLineHeight);
    l.name1 = l.name2.translated(0, -kCaptionLineHeight);

    const int top = l.valueBox.bottom() + 1 + kTrackMargin;
    const int bottom = std::max(top, l.name1.top() - 1 - kTrackMargin);
    l.track = QRect(centreX - kGrooveWidth / 2, top, kGrooveWidth, bottom - top + 1);

    // Scales on both sides: steps_ labelled divisions of subSteps_ ticks each.
    const int knobLeft = centreX - kKnobWidth / 2;
    const int knobRight = knobLeft + kKnobWidth - 1;
    const int leftTickEnd = knobLeft - kTickGap - 1; // the ticks' column next to the knob
    const int rightTickStart = knobRight + kTickGap + 1;
    const int ticks = steps_ * subSteps_;
    for (int i = 0; i <= ticks; ++i) {
        const int y =
            bottom - static_cast<int>(std::lround(static_cast<double>(i) * (bottom - top) / ticks));
        const int length = (i % subSteps_ == 0) ? kMajorTick : kMinorTick;
        l.ticks.emplace_back(leftTickEnd - length + 1, y, length, 1);
        l.ticks.emplace_back(rightTickStart, y, length, 1);
    }
    const int labelHeight = QFontMetrics(scaleFont_).height();
    const int leftLabelRight = leftTickEnd - kMajorTick - kLabelGap + 1;
    const int rightLabelLeft = rightTickStart + kMajorTick + kLabelGap;
    for (int i = 0; i <= steps_; ++i) {
        const int y = bottom - static_cast<int>(
                                   std::lround(static_cast<double>(i) * (bottom - top) / steps_));
        const int labelTop = y - labelHeight / 2;
        l.labels.push_back(
            {QString::fromStdString(rsn::FormatFixed(scale_.LabelValue(i, steps_), 0)),
             QRect(l.inner.left(), labelTop, leftLabelRight - l.inner.left(), labelHeight),
             QRect(rightLabelLeft, labelTop, l.inner.right() + 1 - rightLabelLeft, labelHeight)});
    }
    return l;
}

QRect TValueSlider::TrackRect() const {
    return CurrentLayout().track;
}

QRect TValueSlider::ValueBoxRect() const {
    return CurrentLayout().valueBox;
}

int TValueSlider::KnobCentreY(int32_t position) const {
    const QRect track = TrackRect();
    const long double travel = track.bottom() - track.top();
    const long double fraction = static_cast<long double>(position - scale_.digitalFrom) /
                                 static_cast<long double>(scale_.digitalTo - scale_.digitalFrom);
    return track.bottom() - static_cast<int>(std::nearbyintl(fraction * travel));
}

QRect TValueSlider::KnobRect() const {
    const int centreX = TrackRect().center().x();
    return {centreX - kKnobWidth / 2, KnobCentreY(value()) - kKnobHeight / 2, kKnobWidth,
            kKnobHeight};
}

QRect TValueSlider::KnobBand() const {
    const QRect track = TrackRect();
    const int half = kKnobHeight / 2;
    return {track.center().x() - kKnobWidth / 2, track.top() - half, kKnobWidth,
            track.height() + 2 * half};
}

int TValueSlider::PositionAtHeight(int y) const {
    const QRect track = TrackRect();
    const int top = track.top();
    const int bottom = track.bottom();
    if (bottom <= top) {
        return scale_.digitalFrom;
    }
    const int clamped = std::clamp(y, top, bottom);
    const long double perPixel = static_cast<long double>(scale_.digitalTo - scale_.digitalFrom) /
                                 static_cast<long double>(bottom - top);
    const long double steps = std::nearbyintl(perPixel * (bottom - clamped)); // ties to even
    return scale_.Clamp(scale_.digitalFrom + static_cast<int64_t>(steps));
}

namespace {

// The keys that move the slider: Up and Right one step up, Down and Left one step down, Page Up
// and Page Down ten, Home and End to the ends.
bool IsSliderKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

void TValueSlider::KeepOwnPaintingAttributes() {
    // The slider paints all of itself and nothing of it changes under the pointer; a style
    // polishing a QAbstractSlider would make it transparent and repaint it on hover (Fusion).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover, false);
}

bool TValueSlider::event(QEvent* event) {
    // The slider's keys belong to it while it has the focus: no shortcut of the window takes them
    // first.
    if (event->type() == QEvent::ShortcutOverride &&
        IsSliderKey(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
    }
    const bool handled = QAbstractSlider::event(event);
    if (event->type() == QEvent::Polish) {
        KeepOwnPaintingAttributes();
    }
    return handled;
}

void TValueSlider::keyPressEvent(QKeyEvent* event) {
    // The keys stay accepted also when the position cannot move further: an arrow key at an end
    // must not travel on to the parent, which might move the focus with it.
    switch (event->key()) {
    // QAbstractSlider turns Left and Right round in a right-to-left layout; on this vertical
    // slider Right is always up and Left down.
    case Qt::Key_Right:
        event->accept();
        ApplyUserAction(SliderSingleStepAdd);
        return;
    case Qt::Key_Left:
        event->accept();
        ApplyUserAction(SliderSingleStepSub);
        return;
    default: {
        const int before = value();
        QAbstractSlider::keyPressEvent(event); // Up, Down, Page Up, Page Down, Home, End
        NotifyUserChange(before);
    }
    }
}

void TValueSlider::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    event->accept();
    const int64_t total = int64_t{wheelRemainder_} + event->angleDelta().y();
    const int64_t notches = total / kWheelNotch; // away from the user is positive
    wheelRemainder_ = static_cast<int>(total - notches * kWheelNotch);
    if (notches != 0) {
        ApplyUserPosition(qint64{value()} + notches * singleStep());
    }
}

void TValueSlider::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason); // any button
    event->accept();
    const QPoint at(static_cast<int>(std::floor(event->position().x())),
                    static_cast<int>(std::floor(event->position().y())));
    if (event->button() == Qt::LeftButton && KnobBand().contains(at)) {
        setSliderDown(true); // the drag: sliderPressed, then sliderMoved on every move
        ApplyUserPosition(PositionAtHeight(at.y()));
    }
}

void TValueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) {
        QAbstractSlider::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        setSliderDown(false); // the release went elsewhere
        return;
    }
    event->accept();
    // The press grabbed the pointer, so moves arrive also from outside the slider.
    ApplyUserPosition(PositionAtHeight(static_cast<int>(std::floor(event->position().y()))));
}

void TValueSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setSliderDown(false);
    }
    event->accept();
}

void TValueSlider::focusInEvent(QFocusEvent* event) {
    update(); // the knob's colour
    QAbstractSlider::focusInEvent(event);
}

void TValueSlider::focusOutEvent(QFocusEvent* event) {
    wheelRemainder_ = 0;
    update();
    QAbstractSlider::focusOutEvent(event);
}

void TValueSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        Relayout(); // the text's metrics
    }
    if (event->type() == QEvent::StyleChange) {
        KeepOwnPaintingAttributes(); // the new style has polished the slider
    }
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractSlider::changeEvent(event); // a disabled slider's drag ends: sliderReleased
}

void TValueSlider::paintEvent(QPaintEvent* /*event*/) {
    const bool enabled = isEnabled();
    const QColor face = palette().color(QPalette::Window);
    QPainter p(this);
    p.fillRect(rect(), face);
    DrawBevel(p, rect(), true, kOuterBevel, face);
    PaintValueBox(p, face, enabled);
    PaintScales(p, enabled);
    PaintTrack(p, face, enabled);
    PaintCaptions(p, enabled);
}

// The value box with the unit to its right.
void TValueSlider::PaintValueBox(QPainter& p, const QColor& face, bool enabled) const {
    const Layout& l = CurrentLayout();
    p.fillRect(l.valueBox, Qt::black);
    DrawBevel(p, l.valueBox, false, kValueBevel, face);
    p.setFont(valueFont_);
    p.setPen(enabled ? kValueText : kDisabledText);
    DrawFitted(p, l.valueArea, Qt::AlignRight | Qt::AlignVCenter, ValueText());
    if (!unit_.isEmpty()) {
        p.setFont(captionFont_);
        p.setPen(enabled ? kCaptionColour : kDisabledText);
        p.drawText(l.unit, Qt::AlignLeft | Qt::AlignVCenter, unit_);
    }
}

void TValueSlider::PaintScales(QPainter& p, bool enabled) const {
    const Layout& l = CurrentLayout();
    const QColor colour = enabled ? kScaleColour : kDisabledText;
    for (const QRect& tick : l.ticks) {
        p.fillRect(tick, colour);
    }
    p.setFont(scaleFont_);
    p.setPen(colour);
    for (const Layout::Label& label : l.labels) {
        DrawFitted(p, label.left, Qt::AlignRight | Qt::AlignVCenter, label.text);
        DrawFitted(p, label.right, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }
}

// The track, sunk into the face, and the knob on it.
void TValueSlider::PaintTrack(QPainter& p, const QColor& face, bool enabled) const {
    const Layout& l = CurrentLayout();
    DrawBevel(p, l.track.adjusted(-1, -1, 1, 1), false, 1, face);
    p.fillRect(l.track, enabled ? kTrench : kDisabledTrench);
    const QRect knob = KnobRect();
    const QColor knobColour = !enabled ? kDisabledKnob : (hasFocus() ? kKnobFocus : kKnobNoFocus);
    p.fillRect(knob, knobColour);
    DrawBevel(p, knob, true, 1, face);
    const int knobCentreY = knob.top() + kKnobHeight / 2;
    p.fillRect(QRect(knob.left() + 1, knobCentreY, knob.width() - 2, 1), Qt::black);
}

// The caption lines under the track.
void TValueSlider::PaintCaptions(QPainter& p, bool enabled) const {
    const Layout& l = CurrentLayout();
    p.setFont(captionFont_);
    p.setPen(enabled ? kCaptionColour : kDisabledText);
    p.drawText(l.name1, Qt::AlignHCenter | Qt::AlignVCenter, name1_);
    p.drawText(l.name2, Qt::AlignHCenter | Qt::AlignVCenter, name2_);
}
