// The page's service worker: it keeps the site's files in the browser, so that the page, once
// opened, opens again and works without a network (the workers of the f-I curve and the views
// load the core's files when first asked for, which may be long after the page was opened). The
// build names the cache after the files' contents: a new version of the site is a new worker,
// which takes the new files and drops the old ones.
declare const self: ServiceWorkerGlobalScope;
declare const SITE_VERSION: string; // put in by the build

const cacheName = `rsneuron-${SITE_VERSION}`;
const files = [
  "index.html",
  "page.css",
  "page.js",
  "rsneuron-core-worker.js",
  "rsneuron-core-wasm.wasm",
];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(files))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith("rsneuron-") && name !== cacheName)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

// The site's own files from the cache (an address's query, such as ?lang=, and the folder's
// own address find index.html), anything else from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(
    caches.open(cacheName).then(async (cache) => {
      const kept =
        (await cache.match(request, { ignoreSearch: true })) ??
        (request.mode === "navigate" ? await cache.match("index.html") : undefined);
      return kept ?? fetch(request);
    }),
  );
});

// A module, so that `self` above is this file's own name for the worker's scope.
export {};
