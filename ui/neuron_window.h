#pragma once
// The Neuron window: which cell class the session simulates and the values of its parameters.
// Choosing a preset makes the session's neuron that preset's, at rest; each parameter the form
// uses has a field of its own, applied through the session as soon as it is entered, running or
// not. A value that cannot work is refused beside its field and changes nothing.

#include "model/cell.h"
#include "view_window.h"

#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The text a field shows for a value: the shortest that reads back as the same float ("0.7",
// "-65", "inf").
QString ParameterText(float value);
// The float a field's text names exactly (as a decimal literal rounds it), or nothing when the
// text names no float; spaces around it and a leading '+' are allowed.
std::optional<float> ParseParameter(const QString& text);

class NeuronWindow : public ViewWindow {
    Q_OBJECT
public:
    NeuronWindow(RunSession& session, QWidget* parent);
    ~NeuronWindow() override;

    // One parameter: its field, its unit after it and the reason a value was refused beside it.
    struct Field {
        const rsn::ParameterInfo* parameter = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* unit = nullptr;
        QLabel* reason = nullptr;
        int row = 0;
    };

    QComboBox* cbPreset = nullptr;
    QPushButton* btnReset = nullptr;
    std::vector<Field> fields; // in the order of rsn::AllParameters()

    // The field of a parameter by its name ("C", "vpeak_u"), or null.
    const Field* FieldOf(const QString& name) const;

    // The window shows no current: a refused value stays beside its field while the current
    // moves.
    void CurrentChanged() override {}

    // As the user does: the preset at `index` of the chooser; a field's text entered; the
    // button. Each goes through the session.
    void ChoosePreset(int index);
    void EnterField(const Field& field);
    void ResetToPreset();

protected:
    void RefreshNow() override;

private:
    // The chooser, the fields (those the form uses shown), the texts and the status line from
    // the session's neuron; refused values are dropped.
    void ShowNeuron();
    std::optional<rsn::NeuronModel> shownNeuron; // the parameters and form ShowNeuron showed
    // The cell class, the fields and Reset to Preset locked or not, as the session says.
    void ShowLocks();
    // A field's value as the session has it, no reason beside it.
    void ShowField(const Field& field);
    void ShowRefusal(const Field& field, const QString& reason);

    QFormLayout* form = nullptr;
};
