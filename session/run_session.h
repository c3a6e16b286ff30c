#pragma once
// The session: the one owner of the running simulation. It holds the run core (the neuron, the
// current, the steps, the run channel, the recorder and the player) and the simulation timer,
// offers start, stop, set current, place state and play a run, and tells what changed through
// its signals. Windows, views and actions receive the session and follow it; none of them holds
// another window to drive the run.
//
// A fault of a tick is caught in the tick and told through Fault(); no exception leaves the
// session into the event loop. While a fault is being told, and while the hold condition says
// so, ticks are skipped.

#include "run/run_core.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class TTimer;

class RunSession : public QObject {
    Q_OBJECT
public:
    explicit RunSession(QObject* parent = nullptr);
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    rsn::RunCore& Core() { return core_; }
    const rsn::NeuronModel& Model() const { return core_.Model(); }
    rsn::NeuronModel& Model() { return core_.Model(); }
    rsn::RunChannel& Channel() { return core_.Channel(); }
    const rsn::RunRecorder& Recorder() const { return core_.Recorder(); }
    uint64_t Steps() const { return core_.Steps(); }
    bool Running() const { return core_.Running(); }
    float Current() const { return core_.Current(); }
    bool Playing() const { return core_.Playing(); }
    bool ReadyToPlay() const { return core_.Armed(); }

    // The simulation timer: one tick per period (10 ms at the least).
    TTimer* Timer() const { return timer_; }

    // A run begins from the state as it stands (playing an armed run), then the timer is armed.
    // RunningChanged(true) comes before the arming and TicksStarted() after it; a timer that
    // cannot be armed throws the program's error in between, the run begun.
    void Start();
    // The timer stops and the run ends.
    void Stop();
    void SetCurrent(float current);
    void PlaceState(float v, float u) { core_.PlaceState(v, u); }
    // The protocol added to the holding current (see rsn::RunCore::SetProtocol); at once or from
    // the next Start. ProtocolChanged() follows (as it does when a played run brings its
    // protocol or changes it).
    void SetProtocol(const rsn::Protocol& protocol, bool atOnce) {
        core_.SetProtocol(protocol, atOnce);
    }
    const rsn::Protocol& NextProtocol() const { return core_.NextProtocol(); }
    const rsn::Protocol& ActiveProtocol() const { return core_.ActiveProtocol(); }
    // The neuron's parameters and form from `parameters` (checked by the caller: see
    // rsn::Refusal), from the next step on; state and current stay. NeuronChanged() follows.
    void SetNeuron(const rsn::NeuronModel& parameters) { core_.SetNeuron(parameters); }
    // The lesson page shown, which the runs kept from now carry (see rsn::RunCore).
    void SetLessonPage(std::string title, uint32_t page) {
        core_.SetLessonPage(std::move(title), page);
    }
    void ClearLessonPage() { core_.ClearLessonPage(); }
    // The neuron becomes the preset's (NeuronChanged), from its rest (vr, 0), and the current
    // goes to the nearest position of the slider's range for it (clamped into it), as the
    // slider will show it; running or not.
    void ChoosePreset(rsn::CellClass cell);

    // The slider's range: its class's, or one set for a class (by a lesson's page) while the
    // neuron is of that class. SetSliderRange and ClearSliderRange move the current to its
    // nearest position in the range that then holds (CurrentChanged), after SliderRangeChanged.
    const rsn::SliderScale& SliderRange() const;
    void SetSliderRange(rsn::CellClass cell, float low, float high);
    void ClearSliderRange();
    // A locked slider takes no input; the current still moves by a played run or a lesson.
    bool SliderLocked() const { return sliderLocked_; }
    void SetSliderLocked(bool locked);
    // What a lesson's page holds still besides the slider: the Neuron window's cell class and
    // parameters, the Protocol window's Apply buttons; and why the locked controls are locked,
    // for them to say (their tooltips and descriptions), also the slider's reason. LocksChanged()
    // follows a change of either.
    struct ControlLocks {
        bool cell = false;
        bool parameters = false;
        bool protocol = false;
        bool operator==(const ControlLocks&) const = default;
    };
    const ControlLocks& Locks() const { return locks_; }
    const QString& LockReason() const { return lockReason_; }
    void SetLocks(const ControlLocks& locks, const QString& reason);
    // Ready to play a kept run from the next Start (a run that goes on is stopped first).
    void Arm(const rsn::RunRecord& run);
    // Plays a kept run now (a run that goes on is stopped first).
    void Play(const rsn::RunRecord& run);

    // One tick: the steps the speed gives (one at the original pace), each published, a fault
    // told, a played run stopped after its last step. Nothing while no run goes on or while
    // paused.
    void Tick();

    // Simulated time per real second, in tenths of the original pace (one 1 ms step per 10 ms
    // tick = 10): 1, 2, 5, 10, 20, 50 or 100. Below 10 a step comes every few ticks; above, a
    // tick takes several. The steps themselves are the same at every speed.
    static constexpr int kPaces[] = {1, 2, 5, 10, 20, 50, 100};
    int PaceTenths() const { return paceTenths_; }
    // Takes effect from the next tick; a pace not in kPaces is ignored. PaceChanged follows.
    void SetPaceTenths(int tenths);

    // A paused run keeps its steps and state; ticks take no step until it resumes.
    bool Paused() const { return paused_; }
    void SetPaused(bool paused);
    // One step (one 1 ms sample) now: a run that goes on is paused first; without a run, one is
    // begun paused. Also while a fault is not being told.
    void SingleStep();
    // Ticks are skipped while hold() is true (for example while an error box is open).
    void SetHoldWhile(std::function<bool()> hold) { hold_ = std::move(hold); }

signals:
    void RunningChanged(bool running);
    void TicksStarted();
    void CurrentChanged(float current);
    // The neuron's parameters or form changed.
    void NeuronChanged();
    // A step was taken and published on the channel; `step` counts from 1 at Start.
    void Stepped(quint64 step);
    // A tick failed; the message is the error's text.
    void Fault(const QString& message);
    void PaceChanged(int tenths);
    void ProtocolChanged();
    void PausedChanged(bool paused);
    void SliderRangeChanged();
    void SliderLockChanged(bool locked);
    void LocksChanged();

private:
    rsn::RunCore core_;
    TTimer* timer_ = nullptr;
    std::function<bool()> hold_;
    bool telling_ = false;
    int paceTenths_ = 10;
    int paceCredit_ = 0; // tenths of a step carried to the next tick
    bool paused_ = false;
    struct ClassRange {
        rsn::CellClass cell;
        rsn::SliderScale scale;
    };
    std::optional<ClassRange> sliderRange_;
    bool sliderLocked_ = false;
    ControlLocks locks_;
    QString lockReason_;

    void SnapCurrent();
    // One step of the run; false when it ended the tick (a fault told, a played run ended).
    bool StepOnce();
};
