// A canvas made ready to draw on at the screen's pixel ratio: its backing store sized to the
// element's size in device pixels (set only when it changed: setting it makes the store anew),
// the context's state as a new canvas has it, scaled so that drawing is in CSS pixels, and the
// area filled white. Null while the element has no size or no 2-D context.
export interface Surface {
  context: CanvasRenderingContext2D;
  width: number; // CSS pixels
  height: number;
  ratio: number; // device pixels per CSS pixel
  pixelWidth: number; // the backing store's size
  pixelHeight: number;
}

export function clearedSurface(canvas: HTMLCanvasElement): Surface | null {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (width === 0 || height === 0) return null;
  const pixelWidth = Math.round(width * ratio);
  const pixelHeight = Math.round(height * ratio);
  const resized = canvas.width !== pixelWidth || canvas.height !== pixelHeight;
  if (resized) {
    canvas.width = pixelWidth;
    canvas.height = pixelHeight;
  }
  const context = canvas.getContext("2d");
  if (context === null) return null;
  if (!resized) {
    // The last drawing's dashes, clip and styles go, as with a new store.
    if (typeof context.reset === "function") context.reset();
    else canvas.width = pixelWidth;
  }
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  return { context, width, height, ratio, pixelWidth, pixelHeight };
}
