#pragma once
// The Protocol window: a list of stimulus segments edited field by field, drawn as the current
// they give over time, applied to the session at once or from its next Start; ready-made
// protocols to start from; and the run's pace, pause and single step. It follows the session:
// its protocol, current, running state, pace and pause.

#include "model/protocol.h"
#include "view_windows.h"

#include <QAbstractSpinBox>
#include <QString>
#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;

// A ready-made protocol to start from.
struct ProtocolPreset {
    QString name;
    rsn::Protocol protocol;
};
const std::vector<ProtocolPreset>& ProtocolPresets();

// One line of text for a segment, as the list shows it.
QString SegmentText(const rsn::Segment& segment);

// A field of a segment, typed as text with its unit after it. The window reads the text when the
// field is entered (Return, leaving it, or an arrow step), so that a value reaches the segment as
// typed, or is refused with a reason; the box itself accepts any text.
class FieldBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    FieldBox(bool whole, const QString& unit, double step, QWidget* parent);

    // Shows a value (no signal).
    void Show(const QString& number);
    // The text as typed, without the unit.
    QString Typed() const;
    bool Whole() const { return whole; }
    // Where the text is typed.
    QLineEdit* Editor() const { return lineEdit(); }

    void stepBy(int steps) override;

signals:
    void Entered();

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& /*input*/, int& /*pos*/) const override {
        return QValidator::Acceptable;
    }

private:
    bool whole;
    QString unit;
    double step;
    QString shown; // the text last shown
};

// The current of a protocol over time, to scale: holding current plus the protocol at every ms
// from 0 to a little past its end, with axes in ms and pA, and the run's present time marked.
class ProtocolPlot : public QWidget {
    Q_OBJECT
public:
    explicit ProtocolPlot(QWidget* parent);

    void SetCurve(float holding, const rsn::Protocol& protocol);
    // The run's present step (0: no mark).
    void SetNow(uint64_t step);
    // The time shown, in ms: 0 to this.
    uint64_t Span() const { return span; }

    QSize sizeHint() const override { return {520, 190}; }
    QSize minimumSizeHint() const override { return {240, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each column of pixels: the lowest and highest current of its time.
    void ComputeBands(int columns);

    float holding = 0;
    rsn::Protocol protocol;
    uint64_t span = 100;
    uint64_t now = 0;
    std::vector<std::pair<float, float>> bands; // empty: to be worked out
    float low = 0;
    float high = 0;
};

class TfrmProtocol : public TViewWindow {
    Q_OBJECT
public:
    TfrmProtocol(RunSession& session, QWidget* parent);

    // The protocol as listed (applied or not).
    const rsn::Protocol& Draft() const { return draft; }

    QComboBox* cmbPreset = nullptr;
    QPushButton* btnLoadPreset = nullptr;
    QListWidget* lstSegments = nullptr;
    QComboBox* cmbKind = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QPushButton* btnDuplicate = nullptr;
    QLabel* lblKind = nullptr;
    QLabel* lblRefusal = nullptr;
    ProtocolPlot* plot = nullptr;
    QPushButton* btnApplyNext = nullptr;
    QPushButton* btnApplyNow = nullptr;
    QComboBox* cmbPace = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnStep = nullptr;

    // The fields of a segment, in the form's order.
    enum Field {
        Start,
        Duration,
        Amplitude,
        From,
        To,
        Width,
        Period,
        Count,
        Frequency,
        Phase,
        Seed
    };
    static constexpr int kFields = Seed + 1;
    FieldBox* FieldOf(Field field) const { return fields[size_t(field)]; }

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    void CurrentChanged() override;

protected:
    void showEvent(QShowEvent* event) override;
    void RefreshNow() override;

private:
    void BuildControls();
    void FollowSession();
    void LoadDraft(const rsn::Protocol& protocol, int row);
    void ShowList(int row);
    void ShowSegment();
    void DraftChanged();
    void FieldEntered(Field field);
    void AddSegment();
    void RemoveSegment();
    void MoveSegment(int by);
    void DuplicateSegment();
    void LoadPreset();
    void Apply(bool atOnce);
    int Row() const;
    void UpdateButtons();

    rsn::Protocol draft;
    std::array<FieldBox*, kFields> fields{};
    std::array<QLabel*, kFields> labels{};
    QFormLayout* form = nullptr;
    uint64_t now = 0;
    bool curveChanged = true; // the list or the holding current changed since the last drawing
};
