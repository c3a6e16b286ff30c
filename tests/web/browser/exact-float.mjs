// Decimal text read as the nearest 32-bit float (ties to even), exactly as the simulator reads
// it: Number() rounds to the nearest double, which cannot cross a point halfway between two
// floats (such points are doubles) but may land on one; then the decimal itself decides.
const f32 = new Float32Array(1);
const u32 = new Uint32Array(f32.buffer);

export function floatBits(x) {
  f32[0] = x;
  return u32[0];
}

function fromBits(bits) {
  u32[0] = bits;
  return f32[0];
}

// The sign of |decimal text| - |d|, computed on integers.
function compareMagnitude(text, d) {
  const match = /^[+-]?(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/.exec(text);
  if (match === null) {
    throw new Error(`not a decimal number: '${text}'`);
  }
  const fraction = match[2] ?? "";
  let left = BigInt(`${match[1]}${fraction}` || "0");
  const exp10 = Number(match[3] ?? "0") - fraction.length;
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(d));
  const high = view.getUint32(0);
  const exponentBits = (high >>> 20) & 0x7ff;
  let right = (BigInt(high & 0xfffff) << 32n) | BigInt(view.getUint32(4));
  let exp2 = -1074;
  if (exponentBits !== 0) {
    right |= 1n << 52n;
    exp2 = exponentBits - 1075;
  }
  // left * 10^exp10 against right * 2^exp2, both brought to integers.
  if (exp10 >= 0) {
    left *= 10n ** BigInt(exp10);
  } else {
    right *= 10n ** BigInt(-exp10);
  }
  if (exp2 >= 0) {
    right <<= BigInt(exp2);
  } else {
    left <<= BigInt(-exp2);
  }
  return left === right ? 0 : left > right ? 1 : -1;
}

// The bits of the float nearest the decimal text ("inf" and "-inf" as the simulator writes them).
export function parseFloat32Bits(text) {
  if (text === "inf" || text === "-inf") {
    return floatBits(text === "inf" ? Infinity : -Infinity);
  }
  const d = Number(text);
  if (Number.isNaN(d) || text.trim() === "") {
    throw new Error(`not a number: '${text}'`);
  }
  const f = Math.fround(d);
  if (f === d || !Number.isFinite(f)) {
    return floatBits(f);
  }
  const bits = floatBits(f);
  const other = fromBits(Math.abs(d) < Math.abs(f) ? bits - 1 : bits + 1);
  if ((f + other) / 2 !== d) {
    return bits;
  }
  const side = compareMagnitude(text, d);
  if (side === 0) {
    return bits; // a true tie: fround took the even one
  }
  const larger = Math.abs(f) > Math.abs(other) ? f : other;
  const smaller = larger === f ? other : f;
  return floatBits(side > 0 ? larger : smaller);
}
