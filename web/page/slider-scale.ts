// A lesson page's slider range, worked out as the desktop's slider works it out: every
// intermediate at extended precision (a 64-bit significand) and the result rounded to a float,
// so that the page's 1001 currents have the desktop's bits. The arithmetic is exact: values are
// rationals of BigInts, rounded where the extended arithmetic rounds.

interface Exact {
  num: bigint; // the sign is the numerator's
  den: bigint; // > 0, a power of two but after a division
}

const extendedBits = 64;
const floatBits = 24;

function exactOf(value: number): Exact {
  if (value === 0) {
    return { num: 0n, den: 1n };
  }
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, value);
  const bits = view.getBigUint64(0);
  const negative = bits >> 63n === 1n;
  const exponent = Number((bits >> 52n) & 0x7ffn);
  let mantissa = bits & ((1n << 52n) - 1n);
  let power = exponent - 1075;
  if (exponent === 0) {
    power = -1074; // subnormal
  } else {
    mantissa |= 1n << 52n;
  }
  const num = negative ? -mantissa : mantissa;
  return power >= 0 ? { num: num << BigInt(power), den: 1n } : { num, den: 1n << BigInt(-power) };
}

function bitLength(value: bigint): number {
  return value === 0n ? 0 : value.toString(2).length;
}

// The value rounded to `bits` significant bits, ties to even (no exponent limits: the values
// here are far inside both formats' ranges).
function rounded(value: Exact, bits: number): Exact {
  if (value.num === 0n) {
    return { num: 0n, den: 1n };
  }
  const negative = value.num < 0n;
  const a = negative ? -value.num : value.num;
  let shift = bits - 1 - (bitLength(a) - bitLength(value.den));
  const quotient = (k: number) =>
    k >= 0 ? (a << BigInt(k)) / value.den : a / (value.den << BigInt(-k));
  while (quotient(shift) >= 1n << BigInt(bits)) {
    shift -= 1;
  }
  while (quotient(shift) < 1n << BigInt(bits - 1)) {
    shift += 1;
  }
  const numerator = shift >= 0 ? a << BigInt(shift) : a;
  const denominator = shift >= 0 ? value.den : value.den << BigInt(-shift);
  let q = numerator / denominator;
  const twice = 2n * (numerator - q * denominator);
  if (twice > denominator || (twice === denominator && (q & 1n) === 1n)) {
    q += 1n;
  }
  const signed = negative ? -q : q;
  return shift >= 0
    ? { num: signed, den: 1n << BigInt(shift) }
    : { num: signed << BigInt(-shift), den: 1n };
}

const extended = (value: Exact) => rounded(value, extendedBits);
const add = (x: Exact, y: Exact) =>
  extended({ num: x.num * y.den + y.num * x.den, den: x.den * y.den });
const subtract = (x: Exact, y: Exact) => add(x, { num: -y.num, den: y.den });
const multiply = (x: Exact, y: Exact) => extended({ num: x.num * y.num, den: x.den * y.den });
function divide(x: Exact, y: Exact): Exact {
  const num = x.num * y.den;
  const den = x.den * y.num;
  return extended(den < 0n ? { num: -num, den: -den } : { num, den });
}
// A value rounded to a float, as a JavaScript number (exactly that float).
function toFloat(value: Exact): number {
  const r = rounded(value, floatBits);
  return Number(r.num) / Number(r.den);
}

// Round to nearest, ties to even, of an exact value: an integer.
function nearbyInt(value: Exact): number {
  const floor =
    value.num >= 0n ? value.num / value.den : -((-value.num + value.den - 1n) / value.den);
  const twice = 2n * (value.num - floor * value.den);
  let whole = floor;
  if (twice > value.den || (twice === value.den && (floor & 1n) === 1n)) {
    whole += 1n;
  }
  return Number(whole);
}

// A slider of `positions` steps from `low` to `high` (floats), as the desktop's slider scale.
export class SliderScale {
  private readonly from: Exact;
  private readonly to: Exact;
  private readonly step: Exact;
  private readonly scale: Exact;

  constructor(
    low: number,
    high: number,
    readonly positions = 1000,
  ) {
    this.from = exactOf(Math.fround(low));
    this.to = exactOf(Math.fround(high));
    const count = exactOf(positions);
    const span = exactOf(toFloat(subtract(this.to, this.from)));
    this.step = exactOf(toFloat(divide(span, count)));
    this.scale = exactOf(toFloat(divide(count, span)));
  }

  valueAt(position: number): number {
    return toFloat(add(this.from, multiply(exactOf(position), this.step)));
  }

  // The position of a current: clamped into the range, then rounded to the nearest position.
  positionFor(current: number): number {
    let clamped = Math.fround(current);
    const high = Number(this.to.num) / Number(this.to.den);
    const low = Number(this.from.num) / Number(this.from.den);
    if (clamped > high) {
      clamped = high;
    }
    if (!(clamped >= low)) {
      clamped = low;
    }
    const position = nearbyInt(multiply(subtract(exactOf(clamped), this.from), this.scale));
    return Math.min(Math.max(position, 0), this.positions);
  }

  // The currents at every position, 0 to `positions`.
  currents(): Float32Array {
    return Float32Array.from({ length: this.positions + 1 }, (_, position) =>
      this.valueAt(position),
    );
  }
}
