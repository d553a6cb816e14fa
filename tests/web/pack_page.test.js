// The page's packing after the link (web/pack_page.js) and its unpacking in
// the page (web/qr.js): the program's module and zxing-cpp's come back byte
// for byte, the third-party scripts go in as they are, and a page without a
// place for them is an error, not a page without its QR codes.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const script = path.join(root, 'web', 'pack_page.js');
global.fflate = require(path.join(root, 'third_party', 'fflate', 'fflate.js'));
const OrbelineQr = require(path.join(root, 'web', 'qr.js'));

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-pack-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

function bytes(n, seed) {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; ++i) { seed = (seed * 1103515245 + 12345) % 2147483648; b[i] = seed >> 16; }
  return b;
}
const program = bytes(5000, 1);
const zxing = bytes(7000, 2);
const third = path.join(dir, 'third_party');
fs.mkdirSync(path.join(third, 'zxing-wasm'), { recursive: true });
fs.mkdirSync(path.join(third, 'fflate'));
fs.writeFileSync(path.join(third, 'zxing-wasm', 'zxing_full.wasm'), zxing);
// Scripts with what a naive replacement would misread ($&, $1).
fs.writeFileSync(path.join(third, 'fflate', 'fflate.js'), 'var f = "$&$1";');
fs.writeFileSync(path.join(third, 'zxing-wasm', 'zxing_full.js'), 'var z = `$\'`;');
const PAGE = '<script>/*@fflate.js@*/</script><script>/*@zxing_full.js@*/</script>' +
  "<script>var Z = '@zxing-wasm-gz@'; Module.wasmBinary = unpack('@program-wasm-gz@');</script>" +
  '<script>var wasmBinaryFile="data:application/octet-stream;base64,' +
  program.toString('base64') + '";</script>';

function pack(text) {
  const page = path.join(dir, 'orbeline.html');
  fs.writeFileSync(page, text);
  const run = spawnSync(process.execPath, [script, page, third], { encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, html: fs.readFileSync(page, 'utf8') };
}

test('both modules come back byte for byte; the scripts go in as they are', () => {
  const { status, stderr, html } = pack(PAGE);
  assert.strictEqual(status, 0, stderr);
  assert.ok(html.includes('var wasmBinaryFile="data:application/octet-stream;base64,";'), html);
  assert.ok(html.includes('<script>var f = "$&$1";</script><script>var z = `$\'`;</script>'));
  const z = /var Z = '([A-Za-z0-9+/=]+)'/.exec(html)[1];
  const p = /unpack\('([A-Za-z0-9+/=]+)'\)/.exec(html)[1];
  assert.deepStrictEqual(Buffer.from(OrbelineQr.unpack(p)), program);
  assert.deepStrictEqual(Buffer.from(OrbelineQr.unpack(z)), zxing);
});

for (const [what, page] of [
  ['no program', PAGE.replace(/data:application[^"]*/, '')],
  ['no place for zxing-cpp', PAGE.replace('@zxing-wasm-gz@', '')],
  ['no place for a script', PAGE.replace('/*@fflate.js@*/', '')],
]) {
  test(`a page with ${what} is an error`, () => {
    const { status, stderr } = pack(page);
    assert.notStrictEqual(status, 0);
    assert.match(stderr, /has no/);
  });
}
