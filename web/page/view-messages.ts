// The texts of the Protocol panel, the phase plane and the bifurcation view: part of the page's
// message catalogue (messages.ts), kept apart so that each panel's texts stay together.

// locale: the one the page's language formats numbers in.
export function viewMessages(locale: string) {
  const twoDecimals = new Intl.NumberFormat(locale, {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  });
  const kindNames: Record<string, string> = {
    pulse: "Pulse",
    train: "Pulse train",
    ramp: "Ramp",
    sine: "Sine",
    noise: "Noise",
  };
  // The model's table of segment fields: label, unit and what each does.
  const segmentFields: Record<string, { label: string; unit: string; help: string }> = {
    start: {
      label: "Start",
      unit: "ms",
      help: "When the segment begins, in ms from the run's start",
    },
    duration: { label: "Duration", unit: "ms", help: "How long the segment lasts, in ms" },
    width: { label: "Pulse width", unit: "ms", help: "How long each pulse lasts, in ms" },
    period: {
      label: "Period",
      unit: "ms",
      help: "From one pulse's start to the next one's, in ms",
    },
    count: { label: "Pulses", unit: "", help: "How many pulses the train has" },
    amplitude: { label: "Amplitude", unit: "pA", help: "The current the segment adds, in pA" },
    "standard deviation": {
      label: "Standard deviation",
      unit: "pA",
      help: "The noise's standard deviation, in pA",
    },
    from: { label: "From", unit: "pA", help: "The ramp's first current, in pA" },
    to: { label: "To", unit: "pA", help: "The current the ramp heads for, in pA" },
    frequency: { label: "Frequency", unit: "Hz", help: "The sine's frequency, in Hz (0 to 1000)" },
    phase: {
      label: "Phase",
      unit: "°",
      help: "The sine's phase at its start, in degrees (0 up to 360)",
    },
    seed: { label: "Seed", unit: "", help: "The noise's seed: the same seed gives the same noise" },
  };
  const equilibriumKinds: Record<string, string> = {
    "stable node": "stable node",
    "stable focus": "stable focus",
    saddle: "saddle",
    "unstable node": "unstable node",
    "unstable focus": "unstable focus",
  };
  const point = (v: number, u: number) =>
    `(${twoDecimals.format(v)} mV, ${twoDecimals.format(u)} pA)`;
  return {
    protocolHeading: "Protocol",
    protocolIntro: "Segments of current added on top of the slider's, timed from the run's start.",
    segmentKindNames: kindNames,
    segmentFields,
    segmentFieldLabel: (label: string, unit: string) =>
      unit === "" ? label : `${label} (${unit})`,
    segmentHeading: (index: number, kind: string) => `${index + 1}. ${kindNames[kind] ?? kind}`,
    segmentGroup: (index: number, kind: string) =>
      `Segment ${index + 1}: ${kindNames[kind] ?? kind}`,
    addKind: "Kind of segment to add",
    addSegment: "Add segment",
    moveUp: "Move up",
    moveDown: "Move down",
    removeSegment: "Remove",
    // A button's name holds the text it shows (`shown`, its text above in the page's language),
    // as assistive technology that is spoken to expects.
    moveUpName: (shown: string, index: number) => `${shown} segment ${index + 1}`,
    moveDownName: (shown: string, index: number) => `${shown} segment ${index + 1}`,
    removeName: (shown: string, index: number) => `${shown} segment ${index + 1}`,
    noSegments: "No segments: the slider's current alone.",
    applyProtocol: "Apply protocol",
    clearProtocol: "No protocol",
    exampleLabel: "Example",
    exampleNone: "Choose an example…",
    // The desktop's ready-made protocols, and the thalamocortical neuron's pre-pulse file.
    examples: [
      {
        name: "Thalamocortical pre-pulse and release (docs/tc-rebound.txt)",
        text: "rsneuron-protocol,1\npulse,200,120,-1200\nnoise,0,1000,5,7\n",
      },
      {
        name: "Steps of rising amplitude (20 to 100 pA)",
        text: "rsneuron-protocol,1\npulse,100,500,20\npulse,1100,500,40\npulse,2100,500,60\npulse,3100,500,80\npulse,4100,500,100\n",
      },
      {
        name: "Pulse train (10 pulses of 10 ms at 10 Hz)",
        text: "rsneuron-protocol,1\ntrain,100,10,100,10,200\n",
      },
      { name: "Ramp (0 to 150 pA over 2 s)", text: "rsneuron-protocol,1\nramp,100,2000,0,150\n" },
      {
        name: "Pre-pulse and release (-1200 pA for 120 ms)",
        text: "rsneuron-protocol,1\npulse,100,120,-1200\n",
      },
      { name: "Noise (SD 50 pA for 2 s)", text: "rsneuron-protocol,1\nnoise,100,2000,50,1\n" },
    ],
    openProtocol: "Open a protocol file",
    protocolNone: "No protocol is applied: the run takes the slider's current.",
    protocolApplied: (count: number) =>
      `Applied: ${count} segment${count === 1 ? "" : "s"} on top of the slider's current. The chart fits its axes to the trace.`,
    protocolEdited: "Edited since it was applied: Apply protocol to use it.",
    protocolRefused: (reason: string) => `The protocol was not applied: ${reason}`,
    protocolFileRefused: (name: string, reason: string) => `${name} was not opened: ${reason}`,
    protocolFileNotPanel: (name: string) =>
      `${name} was not opened: it is not a protocol file the panel can show`,
    protocolOpened: (name: string) => `${name} is in the list: Apply protocol to use it.`,
    protocolPicture: "The applied protocol's own current over time, added to the slider's",
    protocolPictureTime: "ms",
    protocolPictureCurrent: "pA",
    phaseHeading: "Phase plane",
    phaseShow: "Show the phase plane",
    phaseHide: "Hide the phase plane",
    phaseCanvas:
      "The phase plane: v across, u up; the v-nullcline red, the u-nullcline green, the equilibria, the direction field and the neuron's trail. A click places the neuron there.",
    phaseLegend:
      "Red: v-nullcline (moves with the slider). Green: u-nullcline. Grey arrows: the direction of one step. " +
      "Grey dashes: the cut-off and the reset lines. Blue: the latest steps; purple dashes: a reset. " +
      "Black dot: the neuron. Filled circle: stable equilibrium (node or focus); hollow square: saddle; " +
      "hollow circle: unstable node or focus.",
    phaseCutOff: "cut-off",
    phaseReset: "reset",
    phaseVAxis: "v (mV)",
    phaseUAxis: "u (pA)",
    placeV: "v (mV)",
    placeU: "u (pA)",
    placeButton: "Place the neuron",
    placeRefused: "Both v and u must be numbers.",
    placed: (v: number, u: number) =>
      `The neuron is placed at ${point(v, u)}: the next step starts there.`,
    phaseComputing: "Computing the phase plane…",
    phaseFailed: (reason: string) => `The phase plane could not be computed: ${reason}`,
    equilibriaText: (
      current: number,
      items: { kind: string; v: number; u: number }[],
      saddleNode: number,
    ) =>
      `At ${twoDecimals.format(current)} pA: ` +
      (items.length === 0
        ? Number.isFinite(saddleNode)
          ? `no equilibrium: above ${twoDecimals.format(saddleNode)} pA the nullclines have parted, and it fires.`
          : "no equilibrium at this current: it fires."
        : items
            .map((e) => `${equilibriumKinds[e.kind] ?? e.kind} at ${point(e.v, e.u)}`)
            .join("; ") + "."),
    bifurcationHeading: "Bifurcation",
    bifurcationShow: "Show the bifurcation view",
    bifurcationHide: "Hide the bifurcation view",
    bifurcationCanvas:
      "The bifurcation view: the potential of each equilibrium over the slider's range by kind, the saddle-node and Andronov-Hopf points, the band the firing neuron visits in grey, u at each reset below, the slider's current as a pink line",
    bifurcationComputing: "Computing the bifurcation view over the slider's range…",
    bifurcationFailed: (reason: string) => `The bifurcation view could not be computed: ${reason}`,
    bifurcationCurrentAxis: "I (pA)",
    bifurcationVAxis: "v (mV)",
    bifurcationUAxis: "u at reset (pA)",
    bifurcationLegend:
      "Blue: stable node. Cyan: stable focus. Red, dashed: saddle. Orange, dashed: unstable node. Purple, dashed: unstable focus. Grey: the potentials visited while firing. Black square: saddle-node (SN); hollow circle: Andronov-Hopf (AH). Pink: the slider's current.",
    verdictNames: {
      integrator: "Integrator",
      resonator: "Resonator",
      undecided: "Undecided",
    } as Record<string, string>,
    verdict: (name: string, reason: string) => `${name}: ${reason}`,
    pointNames: { "saddle-node": "saddle-node", "Andronov-Hopf": "Andronov-Hopf" } as Record<
      string,
      string
    >,
    pointShort: { "saddle-node": "SN", "Andronov-Hopf": "AH" } as Record<string, string>,
    pointLabel: (short: string, current: number) => `${short} ${twoDecimals.format(current)} pA`,
    pointsText: (items: { kind: string; v: number; current: number }[]) =>
      items.length === 0
        ? "No bifurcation point over the slider's range."
        : `Points: ${items.map((p) => `${p.kind} at ${twoDecimals.format(p.current)} pA (v ${twoDecimals.format(p.v)} mV)`).join("; ")}.`,
    sliderAt: (current: number) => `The slider is at ${twoDecimals.format(current)} pA.`,
    linkNoSuchView: (name: string) => `there is no view "${name}"`,
    linkProtocolNotPanel: "its protocol is not a protocol file of segments the panel can show",
    linkViewsNotNames: "its views are not a list of names",
    linkProtocolRefused: (reason: string) => `its protocol is refused: ${reason}`,
  };
}
