// The seven cell classes of Izhikevich's simple model as the desktop names them, with their
// preset values (Izhikevich, Dynamical Systems in Neuroscience, chapter 8) and the parameters
// each form has. Which values are accepted is the core's to say: it refuses the rest in words.

export interface ParameterInfo {
  name: string;
  unit: string;
  description: string;
}

export const parameters: ParameterInfo[] = [
  { name: "C", unit: "pF", description: "Membrane capacitance: how slowly the potential follows its drive" },
  { name: "k", unit: "nS/mV", description: "Gain of the quadratic term: how sharply the spike takes off" },
  { name: "vr", unit: "mV", description: "Resting potential" },
  { name: "vt", unit: "mV", description: "Instantaneous threshold potential" },
  { name: "vpeak", unit: "mV", description: "Spike cut-off: the potential at which the neuron is reset" },
  { name: "a", unit: "1/ms", description: "Rate of the recovery variable u" },
  { name: "b", unit: "nS", description: "Sensitivity of u to the potential" },
  { name: "c", unit: "mV", description: "Reset potential after a spike" },
  { name: "d", unit: "pA", description: "Jump of u at each spike: the adaptation a spike leaves" },
  { name: "tau", unit: "ms", description: "Euler time step: 1, 0.5, 0.25, 0.2 or 0.1 ms" },
  { name: "vpeak_u", unit: "mV/pA", description: "Change of the cut-off per pA of u" },
  { name: "c_u", unit: "mV/pA", description: "Change of the reset potential per pA of u" },
  { name: "u_max", unit: "pA", description: "Cap on u after its jump at a spike (inf: no cap)" },
  { name: "vb", unit: "mV", description: "Where the recovery's form changes" },
  { name: "b_above", unit: "nS", description: "Sensitivity of u to the potential above vb" },
];

export interface CellClass {
  key: string; // as the core's NeuronDescription names it
  name: string;
  preset: Record<string, string>; // every parameter the class's form has, as text
}

function preset(
  values: [string, string, string, string, string, string, string, string, string],
  tau: string,
  extra: Record<string, string> = {},
): Record<string, string> {
  const names = ["C", "k", "vr", "vt", "vpeak", "a", "b", "c", "d"];
  const result: Record<string, string> = {};
  names.forEach((name, i) => (result[name] = values[i]));
  result.tau = tau;
  return { ...result, ...extra };
}

export const cellClasses: CellClass[] = [
  { key: "rs", name: "Regular Spiking (RS)", preset: preset(["100", "0.7", "-60", "-40", "35", "0.03", "-2", "-50", "100"], "1") },
  { key: "ib", name: "Intrinsically Bursting (IB)", preset: preset(["150", "1.2", "-75", "-45", "50", "0.01", "5", "-56", "130"], "1") },
  { key: "ch", name: "Chattering (CH)", preset: preset(["50", "1.5", "-60", "-40", "25", "0.03", "1", "-40", "150"], "1") },
  {
    key: "lts",
    name: "Low-Threshold Spiking (LTS)",
    preset: preset(["100", "1", "-56", "-42", "40", "0.03", "8", "-53", "20"], "1", { vpeak_u: "-0.1", c_u: "0.04", u_max: "670" }),
  },
  { key: "fs", name: "Fast Spiking (FS)", preset: preset(["20", "1", "-55", "-40", "25", "0.2", "0.025", "-45", "0"], "0.25", { vb: "-55" }) },
  {
    key: "tc",
    name: "Thalamocortical (TC)",
    preset: preset(["200", "1.6", "-60", "-50", "35", "0.01", "15", "-60", "10"], "1", { vpeak_u: "0.1", c_u: "-0.1", vb: "-65", b_above: "0" }),
  },
  {
    key: "rtn",
    name: "Reticular Thalamic (RTN)",
    preset: preset(["40", "0.25", "-65", "-45", "0", "0.015", "10", "-55", "50"], "1", { vb: "-65", b_above: "2" }),
  },
];

export function cellByKey(key: string): CellClass | undefined {
  return cellClasses.find((cell) => cell.key === key);
}
