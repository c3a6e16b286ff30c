/*
 * Shows the session's cell class and parameters as editable rows and sends each edit back through
 * the session. An entered text is parsed, tried on a copy of the model and handed to
 * RunSession::SetNeuron(); the fields are then rewritten from the session's model when
 * NeuronChanged leads to ShowNeuron(). A refusal stays in its row until ShowField() clears it, and
 * shownNeuron records what was last displayed so that a mere refresh leaves a refused text alone.
 */
#include "neuron_window.h"

#include "guarded_slot.h"
#include "record/run_record.h"
#include "session/run_session.h"

#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

QString RefusalText(const QString& reason) {
    return QStringLiteral("Not applied: ") + reason;
}

} // namespace

// Independent of the locale. A sign, nine digits, a point and an exponent such as e-38 make 15
// characters, so the buffer of 32 cannot run out.
QString ParameterText(float value) {
    char text[32];
    const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
    // to_chars writes no terminating null, so the length comes from the pointer it returns.
    return QString::fromLatin1(text, written.ptr - text);
}

// from_chars takes neither leading spaces nor a '+', so both are removed first. "inf" and "nan" do
// parse; whether a parameter may have such a value is for rsn::SetParameter to say.
std::optional<float> ParseParameter(const QString& text) {
    std::string digits = text.trimmed().toStdString();
    if (digits.starts_with('+')) {
        digits.erase(0, 1);
    }
    float value = 0;
    const char* end = digits.data() + digits.size();
    // The C locale's decimal point whatever the user's locale, rounded to the nearest float
    // once, as a decimal literal is; a text beyond the floats is no float.
    const std::from_chars_result read = std::from_chars(digits.data(), end, value);
    // "12mV" reads as 12 without an error and stops at the 'm': only the check of the end refuses
    // it.
    if (digits.empty() || read.ec != std::errc() || read.ptr != end) {
        return std::nullopt;
    }
    return value;
}

NeuronWindow::NeuronWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("Neuron"), QStringLiteral("Neuron window"),
                 QSize(600, 560)) {
    auto* panel = new QWidget(this);
    form = new QFormLayout;
    // Each row takes the window's width, so that a refusal beside its field wraps within it.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Created in tab order: the chooser, the fields, the button.
    cbPreset = new QComboBox(panel);
    // The items keep the order of CellPresets(), because ChoosePreset() uses an item's index
    // directly in that list.
    for (const rsn::CellPreset& preset : rsn::CellPresets()) {
        cbPreset->addItem(QString::fromLatin1(preset.name.data(), qsizetype(preset.name.size())));
    }
    cbPreset->setSizePolicy(QSizePolicy::Fixed, cbPreset->sizePolicy().verticalPolicy());
    cbPreset->setAccessibleName(QStringLiteral("Cell class"));
    cbPreset->setAccessibleDescription(
        QStringLiteral("Choosing one makes the neuron that cell class's, at rest"));
    cbPreset->setToolTip(QStringLiteral("The cell class: its published parameters, its form and "
                                        "the slider's range of currents"));
    form->addRow(QStringLiteral("Cell class:"), cbPreset);
    connect(cbPreset, &QComboBox::activated, this,
            rsn::GuardedSlot(this, &NeuronWindow::ChoosePreset));

    for (const rsn::ParameterInfo& parameter : rsn::AllParameters()) {
        const QString name =
            QString::fromLatin1(parameter.name.data(), qsizetype(parameter.name.size()));
        const QString unit =
            QString::fromUtf8(parameter.unit.data(), qsizetype(parameter.unit.size()));
        const QString help =
            QString::fromUtf8(parameter.help.data(), qsizetype(parameter.help.size()));
        Field field;
        // Keeps the element's address, not a copy: the list behind AllParameters() has to outlive
        // the window.
        field.parameter = &parameter;
        auto* row = new QWidget(panel);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        field.edit = new QLineEdit(row);
        field.edit->setObjectName(name);
        field.edit->setFixedWidth(field.edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                  14);
        field.edit->setToolTip(help);
        field.edit->setAccessibleName(unit.isEmpty() ? name : name + QStringLiteral(", ") + unit);
        field.edit->setAccessibleDescription(help);
        field.unit = new QLabel(unit, row);
        // A common minimum width lets the reasons start in one column across the rows.
        field.unit->setMinimumWidth(
            field.unit->fontMetrics().horizontalAdvance(QStringLiteral("nS/mV²")));
        field.reason = new QLabel(row);
        field.reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        field.reason->setWordWrap(true); // a long reason goes on over lines, whole
        rowLayout->addWidget(field.edit);
        rowLayout->addWidget(field.unit);
        rowLayout->addWidget(field.reason, 1);
        auto* label = new QLabel(name + QStringLiteral(":"), panel);
        label->setBuddy(field.edit);
        label->setToolTip(help);
        // The count before addRow() is the index the new row gets: the chooser has row 0, the
        // first parameter row 1. ShowNeuron() hides rows by this index, so a row inserted above
        // later would shift it.
        field.row = form->rowCount();
        form->addRow(label, row);
        fields.push_back(field);
    }
    // Connected in a second pass, once the vector has stopped growing: push_back may move the
    // elements. The slot holds an index for the same reason, so the order of `fields` must stay as
    // it is.
    for (const Field& field : fields) {
        const size_t index = size_t(&field - fields.data());
        connect(field.edit, &QLineEdit::editingFinished, this,
                rsn::GuardedSlot([this, index] { EnterField(fields[index]); }));
    }

    btnReset = new QPushButton(QStringLiteral("&Reset to Preset"), panel);
    // In a dialog, Enter pressed in a field triggers an auto-default button, which here would
    // reset every parameter.
    btnReset->setAutoDefault(false);
    btnReset->setAccessibleDescription(
        QStringLiteral("Gives every parameter its preset's value again; the state stays"));
    btnReset->setToolTip(btnReset->accessibleDescription());
    connect(btnReset, &QPushButton::clicked, this,
            rsn::GuardedSlot(this, &NeuronWindow::ResetToPreset));

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(form);
    panelLayout->addWidget(btnReset, 0, Qt::AlignLeft);
    panelLayout->addStretch(1);
    SetPlot(panel, QStringLiteral("Neuron status"));

    connect(&session, &RunSession::NeuronChanged, this,
            rsn::GuardedSlot(this, &NeuronWindow::ShowNeuron));
    connect(&session, &RunSession::LocksChanged, this, [this] { ShowLocks(); });
    // The signals tell only of later changes, so the present neuron and locks are shown once here,
    // after the controls exist.
    ShowNeuron();
    ShowLocks();
}

// The chooser has a lock of its own; Reset to Preset goes with the parameters, since it keeps the
// cell class.
void NeuronWindow::ShowLocks() {
    const RunSession::ControlLocks& locks = session.Locks();
    ShowLock(cbPreset, locks.cell, session.LockReason());
    for (const Field& field : fields) {
        ShowLock(field.edit, locks.parameters, session.LockReason());
    }
    ShowLock(btnReset, locks.parameters, session.LockReason());
}

NeuronWindow::~NeuronWindow() {
    // Closing as it goes takes the focus from a field, which would enter its text into a window
    // half gone.
    for (const Field& field : fields) {
        field.edit->disconnect(this);
    }
}

// Compares exactly, case included. The pointer leads into `fields` and holds as long as the vector
// is not changed.
const NeuronWindow::Field* NeuronWindow::FieldOf(const QString& name) const {
    for (const Field& field : fields) {
        if (QLatin1String(field.parameter->name.data(), qsizetype(field.parameter->name.size())) ==
            name) {
            return &field;
        }
    }
    return nullptr;
}

void NeuronWindow::ChoosePreset(int index) {
    const auto presets = rsn::CellPresets();
    // A combo box with nothing chosen has index -1, which is ignored like one past the end.
    if (index < 0 || size_t(index) >= presets.size()) {
        return;
    }
    session.ChoosePreset(presets[size_t(index)].cell);
}

void NeuronWindow::EnterField(const Field& field) {
    const std::optional<float> value = ParseParameter(field.edit->text());
    if (!value) {
        ShowRefusal(field,
                    QStringLiteral("“%1” is not a number").arg(field.edit->text().trimmed()));
        return;
    }
    // Tried on a copy, so a refused value never reaches the session.
    rsn::NeuronModel changed = session.Model();
    if (const auto reason = rsn::SetParameter(changed, field.parameter->name, *value)) {
        ShowRefusal(field, QString::fromStdString(*reason));
        return;
    }
    // editingFinished can come without a new value, as after Return in an untouched field; the
    // neuron is then not set again. Comparing bits tells 0 from -0, which == would not, and finds
    // a NaN equal to itself. Typing 0.70 over 0.7 ends here and is shown as 0.7 again, with any
    // earlier refusal cleared.
    if (std::bit_cast<uint32_t>(*value) ==
        std::bit_cast<uint32_t>(session.Model().*field.parameter->field)) {
        ShowField(field); // the same value, written as the others are
        return;
    }
    session.SetNeuron(changed); // the fields follow NeuronChanged
}

void NeuronWindow::ResetToPreset() {
    // The preset is looked up by the cell class the session has now, not by the chooser's index.
    session.SetNeuron(rsn::PresetNeuron(session.Model().cell));
}

void NeuronWindow::ShowRefusal(const Field& field, const QString& reason) {
    const QString text = RefusalText(reason);
    field.reason->setText(text);
    field.edit->setAccessibleDescription(text);
    // Told at once, as an alert, whether or not the reader is on the field.
    QAccessibleEvent alert(field.reason, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void NeuronWindow::ShowField(const Field& field) {
    field.edit->setText(ParameterText(session.Model().*field.parameter->field));
    // setText() leaves the cursor at the end, which would scroll the start of a long value out of
    // sight.
    field.edit->setCursorPosition(0);
    field.reason->clear();
    // The tool tip still holds the help text, so the description that a refusal replaced is
    // restored from it.
    field.edit->setAccessibleDescription(field.edit->toolTip());
}

void NeuronWindow::RefreshNow() {
    // Only a neuron not yet shown: a refused text stays in its field to be mended.
    if (!shownNeuron || !rsn::SameNeuron(*shownNeuron, session.Model())) {
        ShowNeuron();
    }
}

// Rewrites every field, so a text still being typed in one is replaced when the neuron changes.
// Rows the form does not use are hidden but filled all the same.
void NeuronWindow::ShowNeuron() {
    const rsn::NeuronModel& model = session.Model();
    shownNeuron = model;
    const rsn::NeuronModel preset = rsn::PresetNeuron(model.cell);
    const auto presets = rsn::CellPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].cell == model.cell && cbPreset->currentIndex() != int(i)) {
            cbPreset->setCurrentIndex(int(i)); // no activated(): that is the user's alone
        }
    }
    QStringList differing;
    for (const Field& field : fields) {
        const float value = model.*field.parameter->field;
        form->setRowVisible(field.row, rsn::Uses(model, *field.parameter));
        ShowField(field);
        // Different floats have different shortest texts, so even the smallest edit is found, and
        // a value is listed just when its field would read differently from the preset's.
        if (ParameterText(value) != ParameterText(preset.*field.parameter->field)) {
            differing << QString::fromLatin1(field.parameter->name.data(),
                                             qsizetype(field.parameter->name.size()));
        }
    }
    const rsn::CellPreset& of = rsn::PresetOf(model.cell);
    const QString name = QString::fromLatin1(of.name.data(), qsizetype(of.name.size()));
    // An edited model has two cases: values that differ are named ("C differs", "C, vpeak_u
    // differ"), and where none does, the edit must lie in the form.
    if (!rsn::Edited(model)) {
        lblStatus->setText(name + QStringLiteral(": the preset's values."));
    } else if (!differing.isEmpty()) {
        // One arg() call with all three texts, so that a '%' within a name is not taken for a
        // place marker.
        lblStatus->setText(
            QStringLiteral("%1, edited: %2 %3 from the preset's.")
                .arg(name, differing.join(QStringLiteral(", ")),
                     differing.size() == 1 ? QStringLiteral("differs") : QStringLiteral("differ")));
    } else {
        lblStatus->setText(name + QStringLiteral(", edited: its form differs from the preset's."));
    }
}
