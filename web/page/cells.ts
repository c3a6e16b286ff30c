// The seven cell classes of Izhikevich's simple model (their names in the message catalogue), with their
// preset values (Izhikevich, Dynamical Systems in Neuroscience, chapter 8) and the parameters
// each form has. Which values are accepted is the core's to say: it refuses the rest in words.

// The parameters in the order the Neuron panel shows them; their units and what each does are
// in the message catalogue.
export const parameterNames = ["C", "k", "vr", "vt", "vpeak", "a", "b", "c", "d", "tau", "vpeak_u", "c_u", "u_max", "vb", "b_above"];

export interface CellClass {
  key: string; // as the core's NeuronDescription names it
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
  { key: "rs", preset: preset(["100", "0.7", "-60", "-40", "35", "0.03", "-2", "-50", "100"], "1") },
  { key: "ib", preset: preset(["150", "1.2", "-75", "-45", "50", "0.01", "5", "-56", "130"], "1") },
  { key: "ch", preset: preset(["50", "1.5", "-60", "-40", "25", "0.03", "1", "-40", "150"], "1") },
  {
    key: "lts",
    preset: preset(["100", "1", "-56", "-42", "40", "0.03", "8", "-53", "20"], "1", { vpeak_u: "-0.1", c_u: "0.04", u_max: "670" }),
  },
  { key: "fs", preset: preset(["20", "1", "-55", "-40", "25", "0.2", "0.025", "-45", "0"], "0.25", { vb: "-55" }) },
  {
    key: "tc",
    preset: preset(["200", "1.6", "-60", "-50", "35", "0.01", "15", "-60", "10"], "1", { vpeak_u: "0.1", c_u: "-0.1", vb: "-65", b_above: "0" }),
  },
  {
    key: "rtn",
    preset: preset(["40", "0.25", "-65", "-45", "0", "0.015", "10", "-55", "50"], "1", { vb: "-65", b_above: "2" }),
  },
];

export function cellByKey(key: string): CellClass | undefined {
  return cellClasses.find((cell) => cell.key === key);
}
