#pragma once
// The cell classes of the simple model as presets of NeuronModel (the published values of
// Izhikevich's book, chapter 8), their names and current ranges, and every parameter by name:
// what it does, its unit, and which values cannot work.

#include "model/neuron.h"
#include "model/slider_scale.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rsn {

struct CellPreset {
    CellClass cell;
    std::string_view key;  // "rs": the simulator's --cell and the run file's name
    std::string_view name; // "Regular Spiking (RS)"
    SliderScale current;   // the slider's range, 1000 positions covering the test currents
};

// Every preset, regular spiking first.
std::span<const CellPreset> CellPresets();
const CellPreset& PresetOf(CellClass cell);
std::optional<CellClass> CellByKey(std::string_view key);

// A model with the preset's parameters and form, the current 0 and the state at rest (vr, 0).
// PresetNeuron(CellClass::RS) equals a model after Initialise().
NeuronModel PresetNeuron(CellClass cell);

// The parameters and form differ from the preset's they came from.
bool Edited(const NeuronModel& model);

// "Regular Spiking (RS) Neuron (64 Bit)", with " (edited)" once a value differs from the preset.
std::string NeuronTitle(const NeuronModel& model);

struct ParameterInfo {
    std::string_view name; // as the simulator's --param and the run file write it
    std::string_view unit; // "pF"; empty for none
    std::string_view help; // one sentence: what it does
    float NeuronModel::*field;
};

// Every parameter any form has, in the order the Neuron window and run files list them.
std::span<const ParameterInfo> AllParameters();
const ParameterInfo* ParameterByName(std::string_view name);
// The form of `model` uses this parameter (the window shows only those).
bool Uses(const NeuronModel& model, const ParameterInfo& parameter);

// Why these parameters cannot work (C at or below 0, a value that is not finite, tau not a whole
// fraction of 1 ms, the cut-off at or below the reset, ...), or nothing when they can.
std::optional<std::string> Refusal(const NeuronModel& model);

// Sets one parameter when the result can work: tau also sets the steps per sample. Returns the
// reason and leaves the model as it was otherwise.
std::optional<std::string> SetParameter(NeuronModel& model, std::string_view name, float value);

// The Euler steps per 1 ms sample for tau (1, 0.5, 0.25, 0.2 or 0.1 ms); 0 for any other tau.
int32_t SubstepsFor(float tau);

} // namespace rsn
