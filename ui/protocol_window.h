#pragma once
// The Protocol window: a list of stimulus segments edited field by field, drawn as the current
// they give over time, applied to the session at once or from its next Start; ready-made
// protocols to start from; and the run's pace, pause and single step. It follows the session:
// its protocol, current, running state, pace and pause.
//
// The list is a SegmentListModel in a QListView; the chosen segment's fields are a form built
// from the model's table of segment fields and filled through a QDataWidgetMapper, each row shown
// for the kinds that have the field.

#include "field_box.h"
#include "model/protocol.h"
#include "protocol_plot.h"
#include "view_window.h"

#include <QString>

#include <string_view>
#include <vector>

class FieldDelegate;
class QComboBox;
class QDataWidgetMapper;
class QFormLayout;
class QLabel;
class QListView;
class QPushButton;
class SegmentListModel;

// A ready-made protocol to start from.
struct ProtocolPreset {
    QString name;
    rsn::Protocol protocol;
};
const std::vector<ProtocolPreset>& ProtocolPresets();

class ProtocolWindow : public ViewWindow {
    Q_OBJECT
public:
    ProtocolWindow(RunSession& session, QWidget* parent);

    // The protocol as listed (applied or not).
    const rsn::Protocol& Draft() const;

    QComboBox* cmbPreset = nullptr;
    QPushButton* btnLoadPreset = nullptr;
    QListView* lstSegments = nullptr;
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

    // The chosen segment's row in the list (-1: none), and choosing one.
    int Row() const;
    void ChooseRow(int row);
    // The box of a field of the table of segment fields by its name ("start", "standard
    // deviation"), or null; and every box, in the table's order.
    FieldBox* FieldOf(std::string_view name) const;
    const std::vector<FieldBox*>& Fields() const { return fields; }

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    void CurrentChanged() override;

protected:
    void showEvent(QShowEvent* event) override;
    void RefreshNow() override;

private:
    void BuildControls();
    void BuildForm(QWidget* box);
    void FollowSession();
    void LoadDraft(const rsn::Protocol& protocol, int row);
    void ShowSegment();
    void DraftChanged();
    void AddSegment();
    void RemoveSegment();
    void MoveSegment(int by);
    void DuplicateSegment();
    void LoadPreset();
    void Apply(bool atOnce);
    void UpdateButtons();

    SegmentListModel* segments = nullptr;
    QDataWidgetMapper* mapper = nullptr;
    FieldDelegate* delegate = nullptr;
    std::vector<FieldBox*> fields; // in the order of rsn::AllSegmentFields()
    QFormLayout* form = nullptr;
    uint64_t now = 0;
    bool curveChanged = true; // the list or the holding current changed since the last drawing
    bool choosing = false;    // the window itself chooses a row: a reason shown stays
};
