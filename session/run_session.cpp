/*
 * Drives the run core from a timer and turns its callbacks into Qt signals. Each tick adds the
 * pace to a credit and spends it in single steps; a step ends in Stepped, in a fault told to the
 * listeners, or in the end of a played run. Handlers run inside these calls and may stop, pause or
 * change the pace, so the loop rereads its state after every step.
 */
#include "run_session.h"

#include "model/cell.h"
#include "model/errors.h"
#include "timer.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>

namespace {

QString ErrorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const rsn::Exception*>(&error)) {
        return QString::fromStdString(own->Message());
    }
    return QString::fromLocal8Bit(error.what());
}

} // namespace

RunSession::RunSession(QObject* parent) : QObject(parent), timer_(new TTimer(this)) {
    // Off first: setting the interval or the handler rearms an enabled timer, which would start
    // ticks here.
    timer_->SetEnabled(false);
    timer_->SetInterval(1); // runs at the timer's 10 ms
    timer_->SetOnTimer([this](QObject* /*Sender*/) { Tick(); });
    core_.SetCurrentListener([this](float current) { emit CurrentChanged(current); });
    core_.SetNeuronListener([this] { emit NeuronChanged(); });
    core_.SetProtocolListener([this] { emit ProtocolChanged(); });
}

// The listeners capture this session, so they go before its members are destroyed.
RunSession::~RunSession() {
    core_.SetCurrentListener(nullptr);
    core_.SetNeuronListener(nullptr);
    core_.SetProtocolListener(nullptr);
}

void RunSession::Start() {
    core_.Start();
    emit RunningChanged(true);
    timer_->SetEnabled(true);
    emit TicksStarted();
}

void RunSession::Stop() {
    timer_->SetEnabled(false);
    core_.Stop();
    SetPaused(false);
    emit RunningChanged(false);
}

void RunSession::SetCurrent(float current) {
    core_.SetCurrent(current);
}

void RunSession::ChoosePreset(rsn::CellClass cell) {
    const rsn::NeuronModel preset = rsn::PresetNeuron(cell);
    // The neuron first: who follows it takes the new slider range before the current moves.
    core_.SetNeuron(preset);
    core_.PlaceState(preset.vr, 0);
    SnapCurrent();
}

// A range set for another class is kept but passed over; it holds again once the neuron is back in
// its class.
const rsn::SliderScale& RunSession::SliderRange() const {
    if (sliderRange_ && sliderRange_->cell == core_.Model().cell) {
        return sliderRange_->scale;
    }
    return rsn::PresetOf(core_.Model().cell).current;
}

void RunSession::SetSliderRange(rsn::CellClass cell, float low, float high) {
    const rsn::SliderScale& own = rsn::PresetOf(cell).current;
    const rsn::SliderScale scale{low, high, own.digitalFrom, own.digitalTo};
    // Comparing the two values is enough: for one class the digital ends come from the same
    // preset.
    if (sliderRange_ && sliderRange_->cell == cell &&
        sliderRange_->scale.valueFrom == scale.valueFrom &&
        sliderRange_->scale.valueTo == scale.valueTo) {
        return;
    }
    sliderRange_ = ClassRange{cell, scale};
    emit SliderRangeChanged();
    SnapCurrent();
}

void RunSession::ClearSliderRange() {
    if (!sliderRange_) {
        return;
    }
    sliderRange_.reset();
    emit SliderRangeChanged();
    SnapCurrent();
}

void RunSession::SetSliderLocked(bool locked) {
    if (locked != sliderLocked_) {
        sliderLocked_ = locked;
        emit SliderLockChanged(locked);
    }
}

void RunSession::SetLocks(const ControlLocks& locks, const QString& reason) {
    if (locks != locks_ || reason != lockReason_) {
        locks_ = locks;
        lockReason_ = reason;
        emit LocksChanged();
    }
}

void RunSession::SnapCurrent() {
    const rsn::SliderScale& range = SliderRange();
    // Value to position and back, so the current is one the slider can show.
    core_.SetCurrent(range.ValueAt(range.PositionFor(core_.Current())));
}

void RunSession::Arm(const rsn::RunRecord& run) {
    if (timer_->Enabled() || core_.Running()) {
        Stop();
    }
    core_.Arm(run);
}

void RunSession::Play(const rsn::RunRecord& run) {
    Arm(run);
    Start();
}

void RunSession::Tick() {
    // A tick that reaches a stopped session (one already queued at Stop) takes no step.
    if (!core_.Running() || paused_ || telling_ || (hold_ && hold_())) {
        return;
    }
    paceCredit_ += paceTenths_;
    // Ten tenths make a step: at pace 5 the credit reaches 10 on every second tick, at pace 20
    // each tick takes two steps.
    while (paceCredit_ >= 10) {
        paceCredit_ -= 10;
        if (!StepOnce()) {
            // Drops the rest of this tick's steps once the run has ended or a fault was told.
            paceCredit_ = 0;
            return;
        }
    }
}

bool RunSession::StepOnce() {
    std::optional<QString> fault;
    bool goOn = true;
    try {
        const rsn::StepReport report = core_.Step();
        if (report.fault) {
            fault = QString::fromStdString(*report.fault);
        } else {
            emit Stepped(core_.Steps());
            if (report.playedToEnd) {
                Stop();
                goOn = false;
            }
        }
    } catch (const std::exception& error) {
        fault = ErrorText(error);
    }
    // Told outside the try block. A handler may run its own event loop, and telling_ keeps ticks
    // and single steps out meanwhile. The run itself is not stopped here, so unless a handler
    // stops it, a later tick tries again.
    if (fault) {
        telling_ = true;
        emit Fault(*fault);
        telling_ = false;
        goOn = false;
    }
    // Asked again because a Stepped or Fault handler may have stopped the run.
    return goOn && core_.Running();
}

void RunSession::SetPaceTenths(int tenths) {
    const bool known = std::find(std::begin(kPaces), std::end(kPaces), tenths) != std::end(kPaces);
    if (!known || tenths == paceTenths_) {
        return;
    }
    paceTenths_ = tenths;
    paceCredit_ = 0;
    emit PaceChanged(tenths);
}

void RunSession::SetPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    // Also ends a Tick loop in progress when a Stepped handler pauses the run, as no credit is
    // left for another step.
    paceCredit_ = 0;
    emit PausedChanged(paused);
}

void RunSession::SingleStep() {
    if (telling_ || (hold_ && hold_())) {
        return;
    }
    // Paused before Start arms the timer, so the only step taken is the one below.
    SetPaused(true);
    if (!core_.Running()) {
        Start();
    }
    StepOnce();
}
