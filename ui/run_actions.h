#pragma once
// What the chart's menu does with runs and pictures: Copy Picture, Save Picture... (PNG, SVG,
// PDF), Export Data... (the recorded run's CSV), Save Run... and Play Run.... The window's runs are
// recorded as they happen; a played run moves the slider by itself to each recorded current at
// its step, places each recorded state at its step, and stops at its end.
// Files are written through QSaveFile: a failed save leaves any earlier file whole. Every failure,
// and a run file that is refused, is thrown as the program's error, which the guard shows in a
// box; nothing is changed then.

#include "record/run_record.h"

#include <QObject>
#include <QString>
#include <optional>

class QAction;
class QImage;
class TfrmRSNeuron;

class TRunActions : public QObject, public rsn::RunFollower {
    Q_OBJECT
public:
    explicit TRunActions(TfrmRSNeuron* window);
    ~TRunActions() override;
    TRunActions(const TRunActions&) = delete;
    TRunActions& operator=(const TRunActions&) = delete;

    QAction* actCopyPicture = nullptr;
    QAction* actSavePicture = nullptr;
    QAction* actExportData = nullptr;
    QAction* actSaveRun = nullptr;
    QAction* actPlayRun = nullptr;

    // The window's latest run, as recorded.
    const rsn::RunRecorder& Recorder() const { return recorder; }

    // The chart as shown, at the screen's device pixel ratio.
    QImage ChartPicture() const;

    // What the menu's dialogs do once a file is chosen.
    void SavePictureTo(const QString& path); // the format from the suffix: .png, .svg or .pdf
    void ExportDataTo(const QString& path);
    void SaveRunTo(const QString& path);
    void PlayRunFrom(const QString& path);
    // Reads a run file and makes the window ready to play it: the slider and the neuron at its
    // start, and the next Start plays it.
    void OpenRunToPlay(const QString& path);

    // Plays a run now (stopping a run that goes on).
    void Play(const rsn::RunRecord& run);
    bool Playing() const { return playing.has_value(); }
    bool ReadyToPlay() const { return armed.has_value(); }

    // The window's tick calls these around each step.
    void BeforeStep(uint64_t step);
    void AfterStep(uint64_t step);

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    // The folder the file dialogs open in: the last one a file was chosen in.
    static QString LastFolder();

private:
    void BuildActions();
    void UpdateEnabled();
    void ChooseFile(bool saving, const QString& caption, const QString& filters,
                    const QString& name, void (TRunActions::*handler)(const QString&));
    void Arm(const rsn::RunRecord& run);
    void SetCurrent(float current);
    const rsn::RunRecord& RecordedRun() const;
    static rsn::RunRecord ReadRun(const QString& path);

    TfrmRSNeuron* window;
    rsn::RunRecorder recorder;
    std::optional<rsn::RunRecord> armed;   // the run the next Start plays
    std::optional<rsn::RunRecord> playing; // the run being played
    std::optional<rsn::RunCursor> cursor;  // where the played run has got to
};
