#pragma once
// What the chart's menu does with runs and pictures: Copy Picture, Save Picture... (PNG, SVG,
// PDF), Export Data... (the recorded run's CSV), Save Run... and Play Run...; and with the run's
// pace: Pause, Single Step and the Speed submenu, which follow the session. The session records
// its runs as they happen and plays kept runs: each recorded current is set at its step (the
// slider follows the session), each recorded state placed at its step, and the run stops at its
// end. The actions work on the session and, for pictures, on the chart.
// Files are written through QSaveFile: a failed save leaves any earlier file whole. Every failure,
// and a run file that is refused, is thrown as the program's error, which the guard shows in a
// box; nothing is changed then.

#include "record/run_record.h"
#include "trace/run_channel.h"

#include <QObject>
#include <QString>

class QAction;
class QImage;
class QMenu;
class RunSession;
class TDataChart;

class RunActions : public QObject, public rsn::RunFollower {
    Q_OBJECT
public:
    // Adds the actions to `menu` and to the chart's window (their shortcuts work there, the menu
    // closed); the dialogs open over that window.
    RunActions(RunSession& session, TDataChart* chart, QMenu* menu);
    ~RunActions() override;
    RunActions(const RunActions&) = delete;
    RunActions& operator=(const RunActions&) = delete;

    QAction* actCopyPicture = nullptr;
    QAction* actSavePicture = nullptr;
    QAction* actExportData = nullptr;
    QAction* actSaveRun = nullptr;
    QAction* actExportBrian = nullptr;
    QAction* actPlayRun = nullptr;
    QAction* actPause = nullptr; // checkable; enabled while a run goes on
    QAction* actSingleStep = nullptr;
    QMenu* menuSpeed = nullptr; // one checkable entry per pace, in RunSession::kPaces order

    // The session's latest run, as recorded.
    const rsn::RunRecorder& Recorder() const;

    // The chart as shown, at the screen's device pixel ratio.
    QImage ChartPicture() const;

    // What the menu's dialogs do once a file is chosen.
    void SavePictureTo(const QString& path); // the format from the suffix: .png, .svg or .pdf
    void ExportDataTo(const QString& path);
    void SaveRunTo(const QString& path);
    // The recorded run as a Brian 2 script that reproduces it (see export/brian_script.h).
    void ExportBrianTo(const QString& path);
    void PlayRunFrom(const QString& path);
    // Reads a run file and makes the session ready to play it: the current and the neuron at
    // its start, and the next Start plays it.
    void OpenRunToPlay(const QString& path);

    // Plays a run now (stopping a run that goes on).
    void Play(const rsn::RunRecord& run);
    bool Playing() const;
    bool ReadyToPlay() const;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    // The folder the file dialogs open in: the last one a file was chosen in.
    static QString LastFolder();

private:
    void BuildActions(QMenu* menu);
    void BuildPaceActions(QMenu* menu);
    void UpdateEnabled();
    void ChooseFile(bool saving, const QString& caption, const QString& filters,
                    const QString& name, void (RunActions::*handler)(const QString&));
    const rsn::RunRecord& RecordedRun() const;
    static rsn::RunRecord ReadRun(const QString& path);
    QWidget* Window() const;

    RunSession& session;
    TDataChart* chart;
};
