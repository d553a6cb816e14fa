// The page's service worker, when it is served over http(s): it keeps the
// page and its icons, so that the page opens and runs with no network (a
// tablet away from the school's Wi-Fi, the server switched off). The network
// comes first while there is one, so a new page on the server is taken at
// the next load; after 4 s without an answer, or with no network, the kept
// copy serves.
'use strict';

var CACHE = 'orbeline';
var FILES = ['orbeline.html', 'orbeline.webmanifest', 'orbeline-192.png', 'orbeline-512.png'];
var WAIT_MS = 4000;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES);
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    // The page's address may carry ?clavier=...: one copy serves them all.
    var kept = cache.match(request, { ignoreSearch: true });
    var fresh = fetch(request).then(function (response) {
      if (response.ok) cache.put(url.origin + url.pathname, response.clone());
      return response;
    });
    var late = new Promise(function (resolve, reject) {
      setTimeout(function () { kept.then(function (r) { r ? resolve(r) : reject(); }); }, WAIT_MS);
    });
    return Promise.race([fresh, late]).catch(function () {
      return kept.then(function (r) { return r || fresh; });
    });
  }));
});
