// A school server in miniature for the browser tests: serves the page and
// the files `make web` puts beside it, on 127.0.0.1 only, and logs every
// path asked for. Over https with a test certificate made here (openssl),
// for a host name the browser maps to 127.0.0.1; the browser is told to
// trust that one certificate by its public key's hash (browserArgs).
'use strict';

const http = require('node:http');
const https = require('node:https');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { buildDir } = require('./support');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
const FILES = ['orbeline.html', 'orbeline.webmanifest', 'orbeline-sw.js', 'orbeline-192.png',
               'orbeline-512.png'];

// The school's server as the tablets name it.
const HOST = 'ecole.test';

// A certificate for HOST, made now, and its public key's SHA-256 in base64
// (what Chromium's --ignore-certificate-errors-spki-list takes).
function testCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-cert-'));
  const key = path.join(dir, 'key.pem'), cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                           '-days', '2', '-subj', `/CN=${HOST}`, '-addext', `subjectAltName=DNS:${HOST}`],
               { stdio: 'ignore' });
  const spki = execFileSync('sh', ['-c', `openssl x509 -in '${cert}' -pubkey -noout | ` +
                                         'openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64'])
    .toString().trim();
  const made = { key: fs.readFileSync(key), cert: fs.readFileSync(cert), spki };
  fs.rmSync(dir, { recursive: true, force: true });
  return made;
}

// The browser's arguments for a server on HOST: the name mapped to
// 127.0.0.1 and, over https, the test certificate trusted.
function browserArgs(certificate) {
  const args = [`--host-resolver-rules=MAP ${HOST} 127.0.0.1`];
  if (certificate) args.push(`--ignore-certificate-errors-spki-list=${certificate.spki}`);
  return args;
}

// Resolves to { url (the page's), paths (asked for), close() }. With
// `options.certificate` it serves https, with `options.host` it names
// itself so (else 127.0.0.1).
function serve(options = {}) {
  const paths = [];
  const sockets = new Set();
  const answer = (req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    paths.push(name);
    const file = name.slice(1);
    if (!FILES.includes(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-cache' });
    res.end(fs.readFileSync(path.join(buildDir, file)));
  };
  const server = options.certificate
    ? https.createServer({ key: options.certificate.key, cert: options.certificate.cert }, answer)
    : http.createServer(answer);
  server.on(options.certificate ? 'secureConnection' : 'connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const scheme = options.certificate ? 'https' : 'http';
      const url = `${scheme}://${options.host || '127.0.0.1'}:${server.address().port}/orbeline.html`;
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

module.exports = { serve, testCertificate, browserArgs, HOST };
