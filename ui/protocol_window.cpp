#include "protocol_window.h"

#include "guard.h"
#include "record/float_text.h"
#include "session/run_session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

using rsn::Segment;

namespace {

using Kind = Segment::Kind;

QString Number(float value) {
    return QString::fromStdString(rsn::FloatText(value));
}

struct KindName {
    Kind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {{Kind::Step, "Pulse"},
                                   {Kind::Train, "Pulse train"},
                                   {Kind::Ramp, "Ramp"},
                                   {Kind::Sine, "Sine"},
                                   {Kind::Noise, "Noise"}};

QString KindText(Kind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return QString::fromLatin1(entry.name);
        }
    }
    return {};
}

using Field = TfrmProtocol::Field;

struct FieldInfo {
    const char* label;
    const char* unit;
    bool whole;
    double step; // an arrow key's step
    const char* help;
};
// In the order of TfrmProtocol::Field.
constexpr FieldInfo kFieldInfo[] = {
    {"Start", "ms", true, 10, "When the segment begins, in ms from the run's start"},
    {"Duration", "ms", true, 10, "How long the segment lasts, in ms"},
    {"Amplitude", "pA", false, 10, "The current the segment adds, in pA"},
    {"From", "pA", false, 10, "The ramp's first current, in pA"},
    {"To", "pA", false, 10, "The current the ramp heads for, in pA"},
    {"Pulse width", "ms", true, 1, "How long each pulse lasts, in ms"},
    {"Period", "ms", true, 10, "From one pulse's start to the next one's, in ms"},
    {"Pulses", "", true, 1, "How many pulses the train has"},
    {"Frequency", "Hz", false, 1, "The sine's frequency, in Hz (0 to 1000)"},
    {"Phase", "°", false, 15, "The sine's phase at its start, in degrees (0 up to 360)"},
    {"Seed", "", true, 1, "The noise's seed: the same seed gives the same noise"},
};

bool Uses(Kind kind, Field field) {
    switch (field) {
    case Field::Start:
        return true;
    case Field::Duration:
        return kind != Kind::Train;
    case Field::Amplitude:
        return kind != Kind::Ramp;
    case Field::From:
    case Field::To:
        return kind == Kind::Ramp;
    case Field::Width:
    case Field::Period:
    case Field::Count:
        return kind == Kind::Train;
    case Field::Frequency:
    case Field::Phase:
        return kind == Kind::Sine;
    case Field::Seed:
        return kind == Kind::Noise;
    }
    return false;
}

QString FieldText(const Segment& s, Field field) {
    switch (field) {
    case Field::Start:
        return QString::number(s.start);
    case Field::Duration:
        return QString::number(s.duration);
    case Field::Amplitude:
        return Number(s.amplitude);
    case Field::From:
        return Number(s.from);
    case Field::To:
        return Number(s.to);
    case Field::Width:
        return QString::number(s.width);
    case Field::Period:
        return QString::number(s.period);
    case Field::Count:
        return QString::number(s.count);
    case Field::Frequency:
        return Number(s.frequency);
    case Field::Phase:
        return Number(s.phase);
    case Field::Seed:
        return QString::number(s.seed);
    }
    return {};
}

// The text as a whole number no larger than `largest`, or why not.
std::optional<QString> ReadWhole(const QString& text, uint64_t largest, uint64_t& value) {
    const std::string digits = text.toStdString();
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || end != last ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return QStringLiteral("it is not a whole number");
    }
    if (error == std::errc::result_out_of_range || value > largest) {
        return QStringLiteral("it is larger than %1").arg(largest);
    }
    return std::nullopt;
}

std::optional<QString> ReadDecimal(const QString& text, float& value) {
    const rsn::FloatReading reading = rsn::ReadFloat(text.toStdString());
    if (!reading.value) {
        switch (reading.error) {
        case rsn::FloatError::NotFinite:
            return QStringLiteral("every value must be a finite number");
        case rsn::FloatError::OutOfRange:
            return QStringLiteral("it is beyond the range of a float");
        case rsn::FloatError::NotANumber:
            break;
        }
        return QStringLiteral("it is not a number");
    }
    value = *reading.value;
    return std::nullopt;
}

// Sets a field of the segment from its text; the reason when the text is no value for it.
std::optional<QString> SetField(Segment& s, Field field, const QString& text) {
    constexpr uint64_t kLargest32 = std::numeric_limits<uint32_t>::max();
    uint64_t whole = 0;
    std::optional<QString> why;
    auto set32 = [&](uint32_t& member) {
        why = ReadWhole(text, kLargest32, whole);
        if (!why) {
            member = uint32_t(whole);
        }
    };
    auto setFloat = [&](float& member) { why = ReadDecimal(text, member); };
    switch (field) {
    case Field::Start:
        set32(s.start);
        break;
    case Field::Duration:
        set32(s.duration);
        break;
    case Field::Amplitude:
        setFloat(s.amplitude);
        break;
    case Field::From:
        setFloat(s.from);
        break;
    case Field::To:
        setFloat(s.to);
        break;
    case Field::Width:
        set32(s.width);
        break;
    case Field::Period:
        set32(s.period);
        break;
    case Field::Count:
        set32(s.count);
        break;
    case Field::Frequency:
        setFloat(s.frequency);
        break;
    case Field::Phase:
        setFloat(s.phase);
        break;
    case Field::Seed:
        why = ReadWhole(text, std::numeric_limits<uint64_t>::max(), s.seed);
        break;
    }
    return why;
}

// A new segment of a kind, after the protocol's last one.
Segment NewSegment(Kind kind, uint64_t after) {
    Segment s;
    s.kind = kind;
    s.start = uint32_t(std::min<uint64_t>(after, 100'000'000));
    switch (kind) {
    case Kind::Step:
        s.duration = 500;
        s.amplitude = 100;
        break;
    case Kind::Train:
        s.width = 10;
        s.period = 100;
        s.count = 5;
        s.amplitude = 200;
        break;
    case Kind::Ramp:
        s.duration = 1000;
        s.from = 0;
        s.to = 100;
        break;
    case Kind::Sine:
        s.duration = 1000;
        s.amplitude = 50;
        s.frequency = 5;
        break;
    case Kind::Noise:
        s.duration = 1000;
        s.amplitude = 20;
        s.seed = 1;
        break;
    }
    return s;
}

uint64_t EndOf(const rsn::Protocol& protocol) {
    uint64_t end = 0;
    for (const Segment& s : protocol.segments) {
        end = std::max(end, s.End());
    }
    return end;
}

bool SameSegments(const rsn::Protocol& a, const rsn::Protocol& b) {
    return std::equal(a.segments.begin(), a.segments.end(), b.segments.begin(), b.segments.end(),
                      [](const Segment& x, const Segment& y) {
                          return x.kind == y.kind && SegmentText(x) == SegmentText(y);
                      });
}

QString CountText(const rsn::Protocol& protocol) {
    const size_t n = protocol.segments.size();
    return n == 0 ? QStringLiteral("no segments")
                  : QStringLiteral("%1 segment%2").arg(n).arg(n == 1 ? "" : "s");
}

// A round step for about `ticks` marks over `range`: 1, 2 or 5 times a power of ten.
double NiceStep(double range, int ticks) {
    const double raw = range / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10 * power;
}

} // namespace

const std::vector<ProtocolPreset>& ProtocolPresets() {
    static const std::vector<ProtocolPreset> presets = [] {
        std::vector<ProtocolPreset> list;
        rsn::Protocol steps;
        for (uint32_t i = 0; i < 5; ++i) {
            Segment pulse;
            pulse.kind = Kind::Step;
            pulse.start = 100 + 1000 * i;
            pulse.duration = 500;
            pulse.amplitude = float(20 * (i + 1));
            steps.segments.push_back(pulse);
        }
        list.push_back({QStringLiteral("Steps of rising amplitude (20 to 100 pA)"), steps});

        Segment train;
        train.kind = Kind::Train;
        train.start = 100;
        train.width = 10;
        train.period = 100;
        train.count = 10;
        train.amplitude = 200;
        list.push_back({QStringLiteral("Pulse train (10 pulses of 10 ms at 10 Hz)"), {{train}}});

        Segment ramp;
        ramp.kind = Kind::Ramp;
        ramp.start = 100;
        ramp.duration = 2000;
        ramp.from = 0;
        ramp.to = 150;
        list.push_back({QStringLiteral("Ramp (0 to 150 pA over 2 s)"), {{ramp}}});

        // A thalamocortical cell fires a burst on its release from a hyperpolarizing pulse.
        Segment prePulse;
        prePulse.kind = Kind::Step;
        prePulse.start = 100;
        prePulse.duration = 120;
        prePulse.amplitude = -1200;
        list.push_back(
            {QStringLiteral("Pre-pulse and release (-1200 pA for 120 ms)"), {{prePulse}}});

        Segment noise;
        noise.kind = Kind::Noise;
        noise.start = 100;
        noise.duration = 2000;
        noise.amplitude = 50;
        noise.seed = 1;
        list.push_back({QStringLiteral("Noise (SD 50 pA for 2 s)"), {{noise}}});
        return list;
    }();
    return presets;
}

QString SegmentText(const Segment& s) {
    const QString at = QStringLiteral("%1 from %2 ms").arg(KindText(s.kind)).arg(s.start);
    switch (s.kind) {
    case Kind::Step:
        return QStringLiteral("%1 for %2 ms: %3 pA")
            .arg(at)
            .arg(s.duration)
            .arg(Number(s.amplitude));
    case Kind::Train:
        return QStringLiteral("%1: %2 pulses of %3 ms every %4 ms, %5 pA")
            .arg(at)
            .arg(s.count)
            .arg(s.width)
            .arg(s.period)
            .arg(Number(s.amplitude));
    case Kind::Ramp:
        return QStringLiteral("%1 for %2 ms: %3 to %4 pA")
            .arg(at)
            .arg(s.duration)
            .arg(Number(s.from), Number(s.to));
    case Kind::Sine:
        return QStringLiteral("%1 for %2 ms: %3 pA at %4 Hz, phase %5°")
            .arg(at)
            .arg(s.duration)
            .arg(Number(s.amplitude), Number(s.frequency), Number(s.phase));
    case Kind::Noise:
        return QStringLiteral("%1 for %2 ms: SD %3 pA, seed %4")
            .arg(at)
            .arg(s.duration)
            .arg(Number(s.amplitude))
            .arg(s.seed);
    }
    return at;
}

// ---- A field ---------------------------------------------------------------------------------

FieldBox::FieldBox(bool wholeNumber, const QString& fieldUnit, double arrowStep, QWidget* parent)
    : QAbstractSpinBox(parent), whole(wholeNumber), unit(fieldUnit), step(arrowStep) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(false);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000 pA")) + 32);
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (lineEdit()->text() != shown) {
            emit Entered();
        }
    });
}

void FieldBox::Show(const QString& number) {
    shown = unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
    lineEdit()->setText(shown);
}

QString FieldBox::Typed() const {
    QString text = lineEdit()->text().trimmed();
    if (!unit.isEmpty() && text.endsWith(unit, Qt::CaseInsensitive)) {
        text.chop(unit.size());
    }
    return text.trimmed();
}

void FieldBox::stepBy(int steps) {
    const QString text = Typed();
    if (whole) {
        bool ok = false;
        const qulonglong value = text.toULongLong(&ok);
        if (!ok) {
            return;
        }
        const double next = std::max(0.0, double(value) + steps * step);
        lineEdit()->setText(QString::number(qulonglong(next)));
    } else {
        const rsn::FloatReading reading = rsn::ReadFloat(text.toStdString());
        if (!reading.value) {
            return;
        }
        lineEdit()->setText(Number(float(double(*reading.value) + steps * step)));
    }
    emit Entered();
}

// ---- The drawing -----------------------------------------------------------------------------

ProtocolPlot::ProtocolPlot(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Base);
    setAccessibleName(QStringLiteral("Current over time"));
}

void ProtocolPlot::SetCurve(float holdingCurrent, const rsn::Protocol& shown) {
    holding = holdingCurrent;
    protocol = shown;
    const uint64_t end = EndOf(protocol);
    span = std::max<uint64_t>(100, end + std::max<uint64_t>(50, end / 10));
    bands.clear();
    update();
}

void ProtocolPlot::SetNow(uint64_t step) {
    if (step != now) {
        now = step;
        update();
    }
}

void ProtocolPlot::ComputeBands(int columns) {
    // A very long protocol is sampled: at most this many ms per column.
    constexpr uint64_t kSamplesPerColumn = 256;
    bands.assign(size_t(columns), {0.0F, 0.0F});
    low = std::min(0.0F, holding);
    high = std::max(0.0F, holding);
    for (int c = 0; c < columns; ++c) {
        const uint64_t from = span * uint64_t(c) / uint64_t(columns);
        const uint64_t to = std::max(from + 1, span * uint64_t(c + 1) / uint64_t(columns));
        const uint64_t stride = std::max<uint64_t>(1, (to - from) / kSamplesPerColumn);
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (uint64_t t = from; t < to; t += stride) {
            const float current = protocol.CurrentAt(holding, t + 1); // step t + 1 starts at t
            lo = std::min(lo, current);
            hi = std::max(hi, current);
        }
        bands[size_t(c)] = {lo, hi};
        if (std::isfinite(lo) && std::isfinite(hi)) {
            low = std::min(low, lo);
            high = std::max(high, hi);
        }
    }
    if (high - low < 1) {
        high += 1;
        low -= 1;
    }
}

void ProtocolPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    const int left = metrics.horizontalAdvance(QStringLiteral("-00000 pA")) + 8;
    const QRect area(left, 8, std::max(10, width() - left - 12),
                     std::max(10, height() - 8 - 2 * metrics.height() - 6));
    const int columns = area.width();
    if (bands.size() != size_t(columns)) {
        ComputeBands(columns);
    }
    const double pad = 0.08 * double(high - low);
    const double yLow = double(low) - pad;
    const double yHigh = double(high) + pad;
    auto yOf = [&](double current) {
        return area.bottom() - (current - yLow) / (yHigh - yLow) * area.height();
    };
    auto xOf = [&](double t) { return area.left() + t / double(span) * area.width(); };

    // Axes, with round marks.
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    const double yStep = NiceStep(yHigh - yLow, 4);
    for (double y = std::ceil(yLow / yStep) * yStep; y <= yHigh; y += yStep) {
        painter.drawLine(QPointF(area.left(), yOf(y)), QPointF(area.right(), yOf(y)));
    }
    const double xStep = NiceStep(double(span), 6);
    for (double t = 0; t <= double(span); t += xStep) {
        painter.drawLine(QPointF(xOf(t), area.top()), QPointF(xOf(t), area.bottom()));
    }
    painter.setPen(text);
    painter.drawRect(area);
    for (double y = std::ceil(yLow / yStep) * yStep; y <= yHigh; y += yStep) {
        const QString label = QStringLiteral("%1 pA").arg(std::abs(y) < yStep / 2 ? 0.0 : y);
        painter.drawText(QRectF(0, yOf(y) - metrics.height() / 2.0, left - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (double t = 0; t <= double(span); t += xStep) {
        painter.drawText(QRectF(xOf(t) - 40, area.bottom() + 2, 80, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, QString::number(t));
    }
    painter.drawText(
        QRectF(area.left(), area.bottom() + 2 + metrics.height(), area.width(), metrics.height()),
        Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("time (ms)"));

    // The curve: each column's band, joined to the next.
    painter.setPen(QPen(QColor(0, 0, 200), 0));
    QPainterPath path;
    for (int c = 0; c < columns; ++c) {
        const auto [lo, hi] = bands[size_t(c)];
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            continue;
        }
        const double x = area.left() + c;
        if (path.elementCount() == 0) {
            path.moveTo(x, yOf(lo));
        } else {
            path.lineTo(x, yOf(lo));
        }
        path.lineTo(x, yOf(hi));
    }
    painter.drawPath(path);

    if (now > 0 && now <= span) {
        painter.setPen(QPen(QColor(200, 0, 0), 0, Qt::DashLine));
        painter.drawLine(QPointF(xOf(double(now - 1)), area.top()),
                         QPointF(xOf(double(now - 1)), area.bottom()));
    }
}

// ---- The window ------------------------------------------------------------------------------

TfrmProtocol::TfrmProtocol(RunSession& runSession, QWidget* parent)
    : TViewWindow(runSession, parent, QStringLiteral("Protocol"), QStringLiteral("Protocol window"),
                  QSize(760, 680)) {
    BuildControls();
    FollowSession();
    LoadDraft(session.NextProtocol(), 0);
}

void TfrmProtocol::BuildControls() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [body](const QString& text, const QString& help) {
        auto* made = new QPushButton(text, body);
        made->setAutoDefault(false);
        made->setAccessibleDescription(help);
        return made;
    };

    // Ready-made protocols.
    auto* presetRow = new QHBoxLayout;
    auto* presetLabel = new QLabel(QStringLiteral("Start &from:"), body);
    cmbPreset = new QComboBox(body);
    for (const ProtocolPreset& preset : ProtocolPresets()) {
        cmbPreset->addItem(preset.name);
    }
    cmbPreset->setAccessibleName(QStringLiteral("Ready-made protocol"));
    cmbPreset->setAccessibleDescription(
        QStringLiteral("A protocol to start from; Load puts it in the list"));
    presetLabel->setBuddy(cmbPreset);
    btnLoadPreset = button(QStringLiteral("&Load"),
                           QStringLiteral("Puts the ready-made protocol in the list, in place of "
                                          "the segments there"));
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(cmbPreset, 1);
    presetRow->addWidget(btnLoadPreset);
    layout->addLayout(presetRow);

    // The list and its buttons; the chosen segment's fields beside them.
    auto* middle = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("&Segments:"), body);
    lstSegments = new QListWidget(body);
    lstSegments->setAccessibleName(QStringLiteral("Segments"));
    lstSegments->setAccessibleDescription(
        QStringLiteral("The protocol's segments, added on top of the holding current"));
    listLabel->setBuddy(lstSegments);
    listColumn->addWidget(listLabel);
    listColumn->addWidget(lstSegments, 1);
    auto* addRow = new QHBoxLayout;
    cmbKind = new QComboBox(body);
    for (const KindName& entry : kKindNames) {
        cmbKind->addItem(QString::fromLatin1(entry.name), int(entry.kind));
    }
    cmbKind->setAccessibleName(QStringLiteral("Kind of segment to add"));
    btnAdd = button(QStringLiteral("&Add"),
                    QStringLiteral("Adds a segment of the chosen kind after the last one"));
    addRow->addWidget(cmbKind, 1);
    addRow->addWidget(btnAdd);
    listColumn->addLayout(addRow);
    auto* editRow = new QHBoxLayout;
    btnRemove = button(QStringLiteral("&Remove"), QStringLiteral("Removes the chosen segment"));
    btnMoveUp = button(QStringLiteral("Move &Up"),
                       QStringLiteral("Moves the chosen segment one place up the list"));
    btnMoveDown = button(QStringLiteral("Move &Down"),
                         QStringLiteral("Moves the chosen segment one place down the list"));
    btnDuplicate = button(QStringLiteral("Dupl&icate"),
                          QStringLiteral("Adds a copy of the chosen segment below it"));
    for (QPushButton* edit : {btnRemove, btnMoveUp, btnMoveDown, btnDuplicate}) {
        editRow->addWidget(edit);
    }
    listColumn->addLayout(editRow);
    middle->addLayout(listColumn, 3);

    auto* segmentBox = new QGroupBox(QStringLiteral("Chosen segment"), body);
    auto* segmentColumn = new QVBoxLayout(segmentBox);
    lblKind = new QLabel(segmentBox);
    lblKind->setAccessibleName(QStringLiteral("Kind of the chosen segment"));
    segmentColumn->addWidget(lblKind);
    form = new QFormLayout;
    for (int i = 0; i < kFields; ++i) {
        const FieldInfo& info = kFieldInfo[i];
        const QString unit = QString::fromUtf8(info.unit);
        auto* box = new FieldBox(info.whole, unit, info.step, segmentBox);
        const QString name = QString::fromLatin1(info.label);
        box->setAccessibleName(unit.isEmpty() ? name : QStringLiteral("%1 in %2").arg(name, unit));
        box->setAccessibleDescription(QString::fromUtf8(info.help));
        box->setToolTip(QString::fromUtf8(info.help));
        auto* label = new QLabel(name + QLatin1Char(':'), segmentBox);
        label->setBuddy(box);
        form->addRow(label, box);
        fields[size_t(i)] = box;
        labels[size_t(i)] = label;
        const auto field = Field(i);
        connect(box, &FieldBox::Entered, this,
                [this, field] { rsn::Guarded([this, field] { FieldEntered(field); }); });
    }
    segmentColumn->addLayout(form);
    lblRefusal = new QLabel(segmentBox);
    lblRefusal->setWordWrap(true);
    lblRefusal->setAccessibleDescription(QStringLiteral("Why the last value was refused"));
    lblRefusal->setStyleSheet(QStringLiteral("color: #a00000"));
    segmentColumn->addWidget(lblRefusal);
    segmentColumn->addStretch(1);
    middle->addWidget(segmentBox, 2);
    layout->addLayout(middle, 3);

    plot = new ProtocolPlot(body);
    layout->addWidget(plot, 2);

    // Applying, and the run's pace.
    auto* bottom = new QHBoxLayout;
    btnApplyNext = button(QStringLiteral("Apply from &Next Start"),
                          QStringLiteral("The next run takes the listed protocol; a run going on "
                                         "keeps its own"));
    btnApplyNow = button(QStringLiteral("Apply N&ow"),
                         QStringLiteral("The listed protocol from now on, timed from the start of "
                                        "the run going on"));
    bottom->addWidget(btnApplyNext);
    bottom->addWidget(btnApplyNow);
    bottom->addStretch(1);
    auto* paceLabel = new QLabel(QStringLiteral("Pa&ce:"), body);
    cmbPace = new QComboBox(body);
    for (const int tenths : RunSession::kPaces) {
        cmbPace->addItem(QStringLiteral("×%1").arg(tenths / 10.0), tenths);
    }
    cmbPace->setAccessibleName(QStringLiteral("Pace"));
    cmbPace->setAccessibleDescription(
        QStringLiteral("Simulated time per real second, as a multiple of the original pace"));
    paceLabel->setBuddy(cmbPace);
    btnPause = button(QStringLiteral("&Pause"),
                      QStringLiteral("Holds the run where it is; it goes on when released"));
    btnPause->setCheckable(true);
    btnStep = button(QStringLiteral("Single S&tep"),
                     QStringLiteral("Takes one 1 ms step now, pausing the run (or beginning one, "
                                    "paused)"));
    bottom->addWidget(paceLabel);
    bottom->addWidget(cmbPace);
    bottom->addWidget(btnPause);
    bottom->addWidget(btnStep);
    layout->addLayout(bottom);

    SetPlot(body, QStringLiteral("Protocol status"));

    auto guarded = [this](auto handler) {
        return [this, handler] { rsn::Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnLoadPreset, &QPushButton::clicked, this, guarded(&TfrmProtocol::LoadPreset));
    connect(btnAdd, &QPushButton::clicked, this, guarded(&TfrmProtocol::AddSegment));
    connect(btnRemove, &QPushButton::clicked, this, guarded(&TfrmProtocol::RemoveSegment));
    connect(btnDuplicate, &QPushButton::clicked, this, guarded(&TfrmProtocol::DuplicateSegment));
    connect(btnMoveUp, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { MoveSegment(-1); }); });
    connect(btnMoveDown, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { MoveSegment(1); }); });
    connect(btnApplyNext, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { Apply(false); }); });
    connect(btnApplyNow, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { Apply(true); }); });
    connect(lstSegments, &QListWidget::currentRowChanged, this, [this] {
        rsn::Guarded([this] {
            lblRefusal->clear();
            ShowSegment();
        });
    });
    connect(cmbPace, &QComboBox::activated, this, [this](int index) {
        rsn::Guarded([this, index] { session.SetPaceTenths(cmbPace->itemData(index).toInt()); });
    });
    connect(btnPause, &QPushButton::clicked, this, [this](bool checked) {
        rsn::Guarded([this, checked] { session.SetPaused(checked); });
    });
    connect(btnStep, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { session.SingleStep(); }); });
}

void TfrmProtocol::FollowSession() {
    // A lesson's page may hold the run's protocol: the list can be edited, not applied.
    auto showLocks = [this] {
        ShowLock(btnApplyNext, session.Locks().protocol, session.LockReason());
        ShowLock(btnApplyNow, session.Locks().protocol, session.LockReason());
    };
    connect(&session, &RunSession::LocksChanged, this, showLocks);
    showLocks();
    connect(&session, &RunSession::ProtocolChanged, this,
            [this] { rsn::Guarded([this] { LoadDraft(session.NextProtocol(), Row()); }); });
    connect(&session, &RunSession::PaceChanged, this,
            [this](int tenths) { cmbPace->setCurrentIndex(cmbPace->findData(tenths)); });
    connect(&session, &RunSession::PausedChanged, this, [this](bool paused) {
        btnPause->setChecked(paused);
        Refresh();
    });
    connect(&session, &RunSession::RunningChanged, this, [this] {
        UpdateButtons();
        Refresh();
    });
    cmbPace->setCurrentIndex(cmbPace->findData(session.PaceTenths()));
    btnPause->setChecked(session.Paused());
}

int TfrmProtocol::Row() const {
    return lstSegments->currentRow();
}

void TfrmProtocol::LoadDraft(const rsn::Protocol& protocol, int row) {
    draft = protocol;
    lblRefusal->clear();
    ShowList(row);
}

void TfrmProtocol::ShowList(int row) {
    {
        const QSignalBlocker blocker(lstSegments);
        lstSegments->clear();
        for (const Segment& segment : draft.segments) {
            lstSegments->addItem(SegmentText(segment));
        }
        const int last = int(draft.segments.size()) - 1;
        lstSegments->setCurrentRow(std::clamp(row, std::min(0, last), last));
    }
    ShowSegment();
    DraftChanged();
}

void TfrmProtocol::ShowSegment() {
    const int row = Row();
    const bool chosen = row >= 0;
    const Segment* segment = chosen ? &draft.segments[size_t(row)] : nullptr;
    lblKind->setText(chosen ? KindText(segment->kind) : QStringLiteral("No segment chosen"));
    for (int i = 0; i < kFields; ++i) {
        const auto field = Field(i);
        const bool used = chosen && Uses(segment->kind, field);
        form->setRowVisible(i, used);
        if (used) {
            fields[size_t(i)]->Show(FieldText(*segment, field));
        }
    }
    if (chosen) {
        const bool noise = segment->kind == Kind::Noise;
        labels[Amplitude]->setText(noise ? QStringLiteral("Standard deviation:")
                                         : QStringLiteral("Amplitude:"));
        fields[Amplitude]->setAccessibleName(noise ? QStringLiteral("Standard deviation in pA")
                                                   : QStringLiteral("Amplitude in pA"));
    }
    UpdateButtons();
}

void TfrmProtocol::UpdateButtons() {
    const int row = Row();
    const int count = int(draft.segments.size());
    btnRemove->setEnabled(row >= 0);
    btnDuplicate->setEnabled(row >= 0);
    btnMoveUp->setEnabled(row > 0);
    btnMoveDown->setEnabled(row >= 0 && row + 1 < count);
    btnPause->setEnabled(session.Running());
}

// The list changed: the drawing, its description and the status follow at once.
void TfrmProtocol::DraftChanged() {
    curveChanged = true;
    UpdateButtons();
    RefreshNow();
}

void TfrmProtocol::CurrentChanged() {
    curveChanged = true;
    Refresh();
}

void TfrmProtocol::showEvent(QShowEvent* event) {
    TViewWindow::showEvent(event);
    RefreshNow();
}

void TfrmProtocol::FieldEntered(Field field) {
    const int row = Row();
    if (row < 0) {
        return;
    }
    FieldBox* box = fields[size_t(field)];
    const QString typed = box->Typed();
    Segment changed = draft.segments[size_t(row)];
    std::optional<QString> why = SetField(changed, field, typed);
    if (!why) {
        if (const std::optional<std::string> refusal = rsn::Refusal(changed)) {
            why = QString::fromStdString(*refusal);
        }
    }
    if (why) {
        QString name = labels[size_t(field)]->text();
        name.chop(1); // the colon
        lblRefusal->setText(QStringLiteral("%1 “%2” refused: %3.").arg(name, typed, *why));
        ShowSegment(); // the field shows the segment's value again
        return;
    }
    lblRefusal->clear();
    draft.segments[size_t(row)] = changed;
    lstSegments->item(row)->setText(SegmentText(changed));
    box->Show(FieldText(changed, field));
    DraftChanged();
}

void TfrmProtocol::AddSegment() {
    const auto kind = Kind(cmbKind->currentData().toInt());
    draft.segments.push_back(NewSegment(kind, draft.Empty() ? 100 : EndOf(draft)));
    ShowList(int(draft.segments.size()) - 1);
}

void TfrmProtocol::RemoveSegment() {
    const int row = Row();
    if (row < 0) {
        return;
    }
    draft.segments.erase(draft.segments.begin() + row);
    ShowList(row);
}

void TfrmProtocol::MoveSegment(int by) {
    const int row = Row();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= int(draft.segments.size())) {
        return;
    }
    std::swap(draft.segments[size_t(row)], draft.segments[size_t(to)]);
    ShowList(to);
}

void TfrmProtocol::DuplicateSegment() {
    const int row = Row();
    if (row < 0) {
        return;
    }
    draft.segments.insert(draft.segments.begin() + row + 1, draft.segments[size_t(row)]);
    ShowList(row + 1);
}

void TfrmProtocol::LoadPreset() {
    const int index = cmbPreset->currentIndex();
    if (index < 0) {
        return;
    }
    LoadDraft(ProtocolPresets()[size_t(index)].protocol, 0);
}

void TfrmProtocol::Apply(bool atOnce) {
    session.SetProtocol(draft, atOnce);
}

void TfrmProtocol::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    now = 0;
    Refresh();
}

void TfrmProtocol::Stepped(const rsn::RunSample& sample) {
    now = sample.step;
    Refresh();
}

void TfrmProtocol::RunStopped(uint64_t /*steps*/) {
    now = 0;
    Refresh();
}

void TfrmProtocol::RefreshNow() {
    if (curveChanged) {
        curveChanged = false;
        plot->SetCurve(session.Current(), draft);
        QString description =
            QStringLiteral("Holding current %1 pA").arg(Number(session.Current()));
        if (draft.Empty()) {
            description += QStringLiteral(", no segments.");
        } else {
            description += QStringLiteral(", then over %1 ms:").arg(EndOf(draft));
            for (const Segment& segment : draft.segments) {
                description += QLatin1Char(' ') + SegmentText(segment) + QLatin1Char('.');
            }
        }
        plot->setAccessibleDescription(description);
    }
    plot->SetNow(session.Running() ? now : 0);
    QString text;
    if (session.Running()) {
        text = QStringLiteral("Running%1 at %2 ms: the run uses %3")
                   .arg(session.Paused() ? QStringLiteral(" (paused)") : QString())
                   .arg(now)
                   .arg(CountText(session.ActiveProtocol()));
        if (!SameSegments(session.NextProtocol(), session.ActiveProtocol())) {
            text +=
                QStringLiteral("; the next Start takes %1").arg(CountText(session.NextProtocol()));
        }
        text += QLatin1Char('.');
    } else {
        text = QStringLiteral("Not running: the next Start takes %1.")
                   .arg(CountText(session.NextProtocol()));
    }
    text += SameSegments(draft, session.NextProtocol())
                ? QStringLiteral(" The list is applied.")
                : QStringLiteral(" The list is not applied yet.");
    lblStatus->setText(text);
}
