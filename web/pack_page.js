// After the link: build/web/orbeline.html with its two WebAssembly modules
// gzip-compressed inside it (the program's, and zxing-cpp's QR writer and
// reader), and the third-party scripts that need them, so that the page stays
// one file, asks for nothing, and stays small.
//   node pack_page.js <page.html> <third_party dir>
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [page, thirdParty] = process.argv.slice(2);
let html = fs.readFileSync(page, 'utf8');
const gz = (bytes) => zlib.gzipSync(bytes, { level: 9 }).toString('base64');
function put(marker, text) {
  const at = html.indexOf(marker);
  if (at < 0) throw new Error(`${page} has no ${marker}`);
  html = html.slice(0, at) + text + html.slice(at + marker.length);
}

// Emscripten's single file carries the program as a data URL, read only
// when the page gave no wasmBinary: it gives one, from the packed bytes.
const url = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(html);
if (!url) throw new Error(`${page} has no program`);
const program = Buffer.from(url[1], 'base64');
html = html.slice(0, url.index) + 'data:application/octet-stream;base64,' +
       html.slice(url.index + url[0].length);
put('@program-wasm-gz@', gz(program));
put('@zxing-wasm-gz@', gz(fs.readFileSync(path.join(thirdParty, 'zxing-wasm/zxing_full.wasm'))));
put('/*@fflate.js@*/', fs.readFileSync(path.join(thirdParty, 'fflate/fflate.js'), 'utf8'));
put('/*@zxing_full.js@*/', fs.readFileSync(path.join(thirdParty, 'zxing-wasm/zxing_full.js'), 'utf8'));
fs.writeFileSync(page, html);
