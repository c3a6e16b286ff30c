// A small static server for the built page on 127.0.0.1: files under one folder, nothing else.
//   node web/page/serve.mjs [FOLDER] [PORT]   (default build-web/site, port 8000; 0 for any)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(process.argv[2] ?? join(here, "../../build-web/site"));
const port = Number(process.argv[3] ?? 8000);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

const server = createServer(async (request, response) => {
  let path = decodeURIComponent(new URL(request.url ?? "/", "http://127.0.0.1").pathname);
  if (path.endsWith("/")) {
    path += "index.html";
  }
  const inner = normalize(path).replace(/^[/\\]+/, "");
  if (inner.startsWith("..") || inner.includes(`${sep}..`)) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(join(root, inner));
    response.writeHead(200, {
      "Content-Type": types[extname(inner)] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
    });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
// A port already taken gives way to any free one.
server.once("error", (error) => {
  if (error.code !== "EADDRINUSE" || port === 0) {
    throw error;
  }
  server.listen(0, "127.0.0.1");
});
server.on("listening", () => {
  console.log(`rsneuron's page: http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
});
server.listen(port, "127.0.0.1");
