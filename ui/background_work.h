#pragma once
// Work a view computes off the GUI thread through Qt Concurrent (a sweep over the slider's
// positions): a QtConcurrent::run task with a QPromise runs it, reports its progress and checks for
// cancellation; a QFutureWatcher brings the progress and the result back to the GUI thread. Work
// that is over at a glance shows no progress. Work under way that a change has made stale is
// dropped (it stops at its next check, unwaited) and new work may start at once; the owner's
// closing cancels the work and waits for it.

#include "dynamics/fi_sweep.h"
#include "guarded_slot.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

template <typename Result> class BackgroundWork {
public:
    // What the task computes, polling `control` for cancellation and telling it its progress.
    using Compute = std::function<Result(const rsn::dynamics::SweepControl& control)>;

    // `showProgress` is given the share done (0 to 1) once the work has taken longer than a
    // glance, `finished` the result of work that ran to its end; both on `owner`'s thread,
    // through the program's guard.
    BackgroundWork(QObject* owner, std::function<void(double share)> showProgress,
                   std::function<void(Result result)> finished)
        : watcher(std::make_unique<QFutureWatcher<Result>>()), finished(std::move(finished)) {
        QObject::connect(watcher.get(), &QFutureWatcherBase::progressValueChanged, owner,
                         rsn::GuardedSlot([this, showProgress = std::move(showProgress)](int done) {
                             if (clock.elapsed() >= kProgressAfterMs && !watcher->isFinished()) {
                                 showProgress(double(done) / double(watcher->progressMaximum()));
                             }
                         }));
        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, owner,
                         [this] { Deliver(); });
    }
    ~BackgroundWork() { CancelAndWait(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // True while work goes on that was not dropped.
    bool Busy() const { return watcher->isRunning() && !watcher->isCanceled(); }

    // Starts `compute`, whose progress counts up to `total`, unless work is busy already.
    void Start(int total, Compute compute) {
        if (Busy()) {
            return;
        }
        clock.start();
        watcher->setFuture(
            QtConcurrent::run([total, compute = std::move(compute)](QPromise<Result>& promise) {
                promise.setProgressRange(0, total);
                std::atomic<int> done{0};
                rsn::dynamics::SweepControl control;
                control.cancelled = [&promise] { return promise.isCanceled(); };
                control.finished = [&promise, &done](int count) {
                    promise.setProgressValue(done.fetch_add(count) + count);
                };
                Result result = compute(control);
                if (!promise.isCanceled()) {
                    promise.addResult(std::move(result));
                }
            }));
    }

    // The work under way is for something that has changed: it is dropped, unwaited, and the
    // next Start begins anew.
    void Drop() {
        if (watcher->isRunning()) {
            watcher->future().cancel();
        }
    }

    // The owner closes: the work stops, and its thread is done with before this returns.
    void CancelAndWait() {
        if (watcher->isRunning()) {
            watcher->cancel();
            watcher->waitForFinished();
        }
    }

private:
    // Work shorter than this shows no progress: it is over at a glance.
    static constexpr int kProgressAfterMs = 300;
    // How soon a result that came while an error box was open is offered again.
    static constexpr int kDeliverAgainMs = 50;

    // Tells the result of the work that ended, if it was not dropped. While an error box is open
    // no guarded handler runs: the result waits in the future and is offered again, for a view
    // left without it would never show it.
    void Deliver() {
        if (!watcher->isFinished() || watcher->isCanceled() ||
            watcher->future().resultCount() == 0) {
            return; // dropped, or newer work has started since
        }
        if (rsn::ReportInProgress()) {
            QTimer::singleShot(kDeliverAgainMs, watcher.get(), [this] { Deliver(); });
            return;
        }
        // A copy: taking the result would reset the future.
        rsn::Guarded([this] { finished(watcher->future().result()); });
    }

    std::unique_ptr<QFutureWatcher<Result>> watcher;
    std::function<void(Result result)> finished;
    QElapsedTimer clock;
};
