/*
 * Holds the cell presets and the table of parameters, and builds, compares and changes neurons
 * through them. Each table entry points to a field of NeuronModel, so Edited, Refusal and
 * SetParameter reach parameters without naming each one. PresetNeuron gives a fresh neuron, and
 * SetParameter changes one value on a copy, has Refusal check the result and only then passes it
 * on. The time step and the substep count have to agree, so SetParameter changes them together.
 */
#include "cell.h"

#include <array>
#include <cmath>
#include <limits>

namespace rsn {

namespace {

// Infinity stands for "no cap on u"; Refusal lets it through for u_max alone.
constexpr float kNoCap = std::numeric_limits<float>::infinity();

// RS must stay first, as PresetOf falls back to the first entry. The short keys are what CellByKey
// accepts and what refusals and verdicts show.
const std::array<CellPreset, 7> kPresets{{
    {CellClass::RS, "rs", "Regular Spiking (RS)", CurrentSliderScale()},
    {CellClass::IB, "ib", "Intrinsically Bursting (IB)", SliderScale{0, 1000, 0, 1000}},
    {CellClass::CH, "ch", "Chattering (CH)", SliderScale{0, 1000, 0, 1000}},
    {CellClass::LTS, "lts", "Low-Threshold Spiking (LTS)", SliderScale{0, 500, 0, 1000}},
    {CellClass::FS, "fs", "Fast Spiking (FS)", SliderScale{0, 500, 0, 1000}},
    {CellClass::TC, "tc", "Thalamocortical (TC)", SliderScale{-1200, 300, 0, 1000}},
    {CellClass::RTN, "rtn", "Reticular Thalamic (RTN)", SliderScale{-350, 150, 0, 1000}},
}};

// The names are the ones ParameterByName accepts, and they differ from the field names in places,
// as c does from _c. Uses compares these names as well, so renaming one here means changing it
// there.
const std::array<ParameterInfo, 15> kParameters{{
    {"C", "pF", "Membrane capacitance: how slowly the potential follows its drive",
     &NeuronModel::C},
    {"k", "nS/mV", "Gain of the quadratic term: how sharply the spike takes off", &NeuronModel::k},
    {"vr", "mV", "Resting potential", &NeuronModel::vr},
    {"vt", "mV", "Instantaneous threshold potential", &NeuronModel::vt},
    {"vpeak", "mV", "Spike cut-off: the potential at which the neuron is reset",
     &NeuronModel::vpeak},
    {"a", "1/ms", "Rate of the recovery variable u: how fast it follows its nullcline",
     &NeuronModel::a},
    {"b", "nS",
     "Sensitivity of u to the potential (below vb where b switches; the cubic's factor in "
     "nS/mV\u00b2 for the cubic form)",
     &NeuronModel::b},
    {"c", "mV", "Reset potential after a spike", &NeuronModel::_c},
    {"d", "pA", "Jump of u at each spike: the adaptation a spike leaves", &NeuronModel::d},
    {"tau", "ms", "Euler time step: 1, 0.5, 0.25, 0.2 or 0.1 ms (steps per 1 ms sample)",
     &NeuronModel::tau},
    {"vpeak_u", "mV/pA", "Change of the cut-off per pA of u (cut-off = vpeak + vpeak_u u)",
     &NeuronModel::vpeakU},
    {"c_u", "mV/pA", "Change of the reset potential per pA of u (reset to c + c_u u)",
     &NeuronModel::cU},
    {"u_max", "pA", "Cap on u after its jump at a spike", &NeuronModel::uMax},
    {"vb", "mV", "Where the cubic nullcline of u starts, or at or below which b applies",
     &NeuronModel::vb},
    {"b_above", "nS", "Sensitivity of u to the potential above vb", &NeuronModel::bAbove},
}};

// LTS and TC count even with both factors at 0; any other cell counts as soon as one factor
// differs from 0.
bool UsesDependentSpike(const NeuronModel& model) {
    return model.cell == CellClass::LTS || model.cell == CellClass::TC || model.vpeakU != 0 ||
           model.cU != 0;
}

} // namespace

std::span<const CellPreset> CellPresets() {
    return kPresets;
}

// The reference is to the static table, so it stays valid for the whole program.
const CellPreset& PresetOf(CellClass cell) {
    for (const CellPreset& preset : kPresets) {
        if (preset.cell == cell) {
            return preset;
        }
    }
    return kPresets[0];
}

std::optional<CellClass> CellByKey(std::string_view key) {
    for (const CellPreset& preset : kPresets) {
        if (preset.key == key) {
            return preset.cell;
        }
    }
    return std::nullopt;
}

NeuronModel PresetNeuron(CellClass cell) {
    NeuronModel model;
    model.Initialise();
    model.cell = cell;
    // Columns: C, k, vr, vt, vpeak, a, b, c, d.
    auto set = [&model](float C, float k, float vr, float vt, float vpeak, float a, float b,
                        float c, float d) {
        model.C = C;
        model.k = k;
        model.vr = vr;
        model.vt = vt;
        model.vpeak = vpeak;
        model.a = a;
        model.b = b;
        model._c = c;
        model.d = d;
    };
    switch (cell) {
    case CellClass::RS:
        // RS keeps the values Initialise gave; the other cells overwrite them.
        break;
    case CellClass::IB:
        set(150, 1.2F, -75, -45, 50, 0.01F, 5, -56, 130);
        break;
    case CellClass::CH:
        set(50, 1.5F, -60, -40, 25, 0.03F, 1, -40, 150);
        break;
    case CellClass::LTS:
        set(100, 1, -56, -42, 40, 0.03F, 8, -53, 20);
        // The cut-off and the reset move with u: at u = 100 the cut-off is 40 - 10 = 30 mV and the
        // reset -53 + 4 = -49 mV.
        model.vpeakU = -0.1F;
        model.cU = 0.04F;
        model.uMax = 670;
        break;
    case CellClass::FS:
        set(20, 1, -55, -40, 25, 0.2F, 0.025F, -45, 0);
        // In this form b is the factor of the cubic, in other units than elsewhere, so its 0.025
        // can't be compared with the b of the other cells.
        model.recovery = Recovery::Cubic;
        model.vb = -55;
        // Four steps of 0.25 ms make up one 1 ms sample. Refusal rejects a neuron in which these
        // two disagree.
        model.tau = 0.25F;
        model.substeps = 4;
        break;
    case CellClass::TC:
        set(200, 1.6F, -60, -50, 35, 0.01F, 15, -60, 10);
        model.vpeakU = 0.1F;
        model.cU = -0.1F;
        // b, here 15, applies at or below vb = -65 and bAbove, here 0, above it.
        model.recovery = Recovery::Switching;
        model.vb = -65;
        model.bAbove = 0;
        break;
    case CellClass::RTN:
        set(40, 0.25F, -65, -45, 0, 0.015F, 10, -55, 50);
        model.recovery = Recovery::Switching;
        model.vb = -65;
        model.bAbove = 2;
        break;
    }
    // Has to follow the switch, since vr differs from cell to cell. The neuron starts at rest with
    // u at 0.
    model.v = model.vr;
    model.u = 0;
    model.PlaceState(model.v, model.u);
    return model;
}

bool Edited(const NeuronModel& model) {
    const NeuronModel preset = PresetNeuron(model.cell);
    for (const ParameterInfo& parameter : kParameters) {
        const float mine = model.*parameter.field;
        const float theirs = preset.*parameter.field;
        // To the bit: -0 differs from 0, and a NaN never equals the preset.
        if (!(mine == theirs && std::signbit(mine) == std::signbit(theirs))) {
            return true;
        }
    }
    // These two are not in the parameter table, so the loop above can't see them change.
    return model.recovery != preset.recovery || model.substeps != preset.substeps;
}

std::string NeuronTitle(const NeuronModel& model) {
    std::string title(PresetOf(model.cell).name);
    title += " Neuron (64 Bit)";
    if (Edited(model)) {
        title += " (edited)";
    }
    return title;
}

std::span<const ParameterInfo> AllParameters() {
    return kParameters;
}

const ParameterInfo* ParameterByName(std::string_view name) {
    for (const ParameterInfo& parameter : kParameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    // Callers have to check for null before they use the result.
    return nullptr;
}

bool Uses(const NeuronModel& model, const ParameterInfo& parameter) {
    const std::string_view name = parameter.name;
    if (name == "vpeak_u" || name == "c_u") {
        return UsesDependentSpike(model);
    }
    // A finite cap on any cell brings the parameter into use; LTS has it in use even with the cap
    // off.
    if (name == "u_max") {
        return model.cell == CellClass::LTS || model.uMax != kNoCap;
    }
    if (name == "vb") {
        return model.recovery != Recovery::Linear;
    }
    if (name == "b_above") {
        return model.recovery == Recovery::Switching;
    }
    return true;
}

int32_t SubstepsFor(float tau) {
    for (const int32_t steps : {1, 2, 4, 5, 10}) {
        // The float nearest 1/steps, as a decimal literal would give it.
        const float whole = steps == 1   ? 1.0F
                            : steps == 2 ? 0.5F
                            : steps == 4 ? 0.25F
                            : steps == 5 ? 0.2F
                                         : 0.1F;
        // Exact equality works because both sides are the float nearest to the same decimal. A
        // value computed a little off, or one such as 0.3, matches nothing and gives 0.
        if (tau == whole) {
            return steps;
        }
    }
    return 0;
}

std::optional<std::string> Refusal(const NeuronModel& model) {
    // The first fault found is the one reported, with non-finite values ahead of the range checks,
    // so those can rely on finite numbers.
    for (const ParameterInfo& parameter : kParameters) {
        const float value = model.*parameter.field;
        // Only positive infinity on u_max passes; negative infinity or a NaN there is refused like
        // anywhere else.
        const bool capOff = parameter.field == &NeuronModel::uMax && value == kNoCap;
        if (!std::isfinite(value) && !capOff) {
            return std::string(parameter.name) + " must be a finite number";
        }
    }
    if (!(model.C > 0)) {
        return "C must be above 0 pF";
    }
    if (model.a < 0) {
        return "a must not be below 0 per ms";
    }
    if (SubstepsFor(model.tau) == 0) {
        return "tau must be 1, 0.5, 0.25, 0.2 or 0.1 ms";
    }
    // SetParameter can't cause this, as it sets both; it catches a neuron whose fields were filled
    // in some other way.
    if (SubstepsFor(model.tau) != model.substeps) {
        return "the steps per sample do not match tau";
    }
    // At u = 0, where every neuron rests: the cut-off must lie above the reset.
    if (!(model.vpeak > model._c)) {
        return "the cut-off vpeak must lie above the reset c";
    }
    return std::nullopt;
}

std::optional<std::string> SetParameter(NeuronModel& model, std::string_view name, float value) {
    const ParameterInfo* parameter = ParameterByName(name);
    if (parameter == nullptr) {
        return "no parameter named " + std::string(name);
    }
    // These three may be set on any cell, because a value is what brings them into use: an IB
    // neuron has no vpeak_u in use until it is given one. vb and b_above depend on the form of
    // recovery, which no parameter changes, so they are refused where that form lacks them.
    if (!Uses(model, *parameter) && parameter->field != &NeuronModel::uMax &&
        parameter->field != &NeuronModel::vpeakU && parameter->field != &NeuronModel::cU) {
        return std::string(PresetOf(model.cell).key) + " neurons have no " + std::string(name);
    }
    // The change is tried on a copy, so a refused value leaves the caller's neuron as it was.
    NeuronModel changed = model;
    changed.*parameter->field = value;
    if (parameter->field == &NeuronModel::tau) {
        // Keeps the pair in step: a tau of 0.5 gives 2. An unsupported tau gives 0, and Refusal
        // then names tau before it compares the two.
        changed.substeps = SubstepsFor(value);
    }
    if (auto reason = Refusal(changed)) {
        return reason;
    }
    model.TakeParameters(changed);
    return std::nullopt;
}

} // namespace rsn
