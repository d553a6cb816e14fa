// A school server in miniature for the browser tests: serves the page and
// the files `make web` puts beside it, on 127.0.0.1 only, and logs every
// path asked for.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { buildDir } = require('./support');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
const FILES = ['orbeline.html', 'orbeline.webmanifest', 'orbeline-sw.js', 'orbeline-192.png',
               'orbeline-512.png'];

// Resolves to { url (the page's), paths (asked for), close() }.
function serve() {
  const paths = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    paths.push(name);
    const file = name.slice(1);
    if (!FILES.includes(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-cache' });
    res.end(fs.readFileSync(path.join(buildDir, file)));
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/orbeline.html`;
      resolve({
        url, paths,
        // Stops answering at once: open connections are cut too.
        close: () => new Promise((done) => {
          server.close(() => done());
          for (const s of sockets) s.destroy();
        }),
      });
    });
  });
}

module.exports = { serve };
