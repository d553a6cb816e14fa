// The page's notebook store (web/notebook_store.js) under Node, on
// fake-indexeddb: two stores on one database are two tabs of the page. Rows
// are only added; nothing acts on them before they are read; a change in one
// tab is read again in the other; an import adds only the rows the store
// lacks, by the program's own rule (stores/page_import.hpp, run natively),
// reading the file's bytes as the native reader does.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { IDBFactory, IDBKeyRange } = require('fake-indexeddb');
const OrbelineStore = require('../../web/notebook_store.js');

const HEADER = 'date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;' +
  'temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc';
const bilan = (name, after) => `2026-10-01 09:00:00;S;${name};CP;bilan;;;;;;;;;0;${after};+02:00\n`;
// The same row as the page wrote it before dates had a column for their offset.
const oldBilan = (name, after) => `2026-10-01T09:00:00+02:00;S;${name};CP;bilan;;;;;;;;;0;${after}\n`;

// The program's rule for an import, as the page's bridge gives it.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-store-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));
function newRows(stored, bytes) {
  const s = path.join(dir, 'stored.csv'), i = path.join(dir, 'incoming.csv');
  fs.writeFileSync(s, stored);
  fs.writeFileSync(i, bytes);
  const answer = execFileSync(process.env.ORBELINE_NOTEBOOK_IMPORT, [s, i]).toString();
  const first = answer.indexOf('\n');
  const [added, unreadable] = answer.slice(0, first).split(';').map(Number);
  return { added, unreadable, lines: answer.slice(first + 1).split(/(?<=\n)/).filter((l) => l) };
}

// A tab: a store on the shared database; `announce` false for a tab that
// hears of no other tab's change (a browser without BroadcastChannel).
let factory;
test.beforeEach(() => { factory = new IDBFactory(); });
const opened = [];
test.afterEach(() => { while (opened.length) opened.pop().close(); });
function tab(name, announce = true) {
  const store = OrbelineStore.open({ indexedDB: factory, IDBKeyRange, name,
                                     BroadcastChannel: announce ? BroadcastChannel : null });
  opened.push(store);
  return store;
}
// Resolves once `check(store)` holds after one of its reads.
function until(store, check) {
  return new Promise((resolve) => {
    if (check(store)) { resolve(); return; }
    store.watch(() => { if (check(store)) resolve(); });
  });
}
let db = 0;
const fresh = () => `carnet-${process.pid}-${++db}`;

test('nothing acts on the rows before they are read', async () => {
  const name = fresh();
  const first = tab(name);
  await until(first, (s) => s.ready());
  await first.add([bilan('ANA', 7), bilan('BOB', 8)]);

  const late = tab(name);
  assert.strictEqual(late.state(), 'reading');
  await assert.rejects(late.add([bilan('ZOE', 3)]), /not read yet/);
  await assert.rejects(late.eraseShown(), /not read yet/);
  await assert.rejects(OrbelineStore.importFile(late, Buffer.from(HEADER + '\n'), newRows),
                       /not read yet/);
  await until(late, (s) => s.ready());
  assert.deepStrictEqual(late.lines(), [bilan('ANA', 7), bilan('BOB', 8)]);
});

test('a row added in one tab is read again in the other', async () => {
  const name = fresh();
  const a = tab(name), b = tab(name);
  await until(a, (s) => s.ready());
  await until(b, (s) => s.ready());
  await a.add([bilan('ANA', 7)]);
  await until(b, (s) => s.count() === 1);
  await b.add([bilan('BOB', 8)]);
  await until(a, (s) => s.count() === 2);
  assert.deepStrictEqual(a.lines(), [bilan('ANA', 7), bilan('BOB', 8)]);
  assert.deepStrictEqual(b.lines(), a.lines());
});

test('an import adds what the store lacks, and never takes away', async () => {
  const name = fresh();
  const here = tab(name, false), other = tab(name, false);
  await until(here, (s) => s.ready());
  await until(other, (s) => s.ready());
  await here.add([bilan('ANA', 7), bilan('BOB', 8)]);
  // Another tab adds a row this one has not read yet.
  await other.add([bilan('CLEO', 9)]);
  assert.strictEqual(here.count(), 2);
  // A file with one row the store has, one it lacks and one unreadable.
  const file = '\ufeff' + HEADER + '\n' + bilan('ANA', 7) + bilan('DIA', 4) + 'n\'importe quoi\n';
  const result = await OrbelineStore.importFile(here, Buffer.from(file), newRows);
  assert.deepStrictEqual([result.added, result.unreadable], [1, 1]);
  assert.deepStrictEqual(here.lines(), [bilan('ANA', 7), bilan('BOB', 8), bilan('CLEO', 9),
                                        bilan('DIA', 4)]);
  // The same file again adds nothing; a file with fewer rows removes none.
  assert.strictEqual((await OrbelineStore.importFile(here, Buffer.from(file), newRows)).added, 0);
  assert.strictEqual((await OrbelineStore.importFile(here, Buffer.from(HEADER + '\n'), newRows)).added, 0);
  assert.strictEqual(here.count(), 4);
});

test('rows the page kept in the older form count as there for an import', async () => {
  const here = tab(fresh());
  await until(here, (s) => s.ready());
  await here.add([oldBilan('ANA', 7)]);
  const file = HEADER + '\n' + bilan('ANA', 7) + bilan('BOB', 8);
  const result = await OrbelineStore.importFile(here, Buffer.from(file), newRows);
  assert.strictEqual(result.added, 1);
  assert.deepStrictEqual(here.lines(), [oldBilan('ANA', 7), bilan('BOB', 8)]);
});

test('rows waiting to be stored count as there for an import', async () => {
  const here = tab(fresh());
  await until(here, (s) => s.ready());
  const file = HEADER + '\n' + bilan('ANA', 7) + bilan('BOB', 8);
  const result = await OrbelineStore.importFile(here, Buffer.from(file), newRows, [bilan('ANA', 7)]);
  assert.strictEqual(result.added, 1);
  assert.deepStrictEqual(here.lines(), [bilan('BOB', 8)]);
});

// "CSV (point-virgule)" of a French spreadsheet: Windows-1252, CRLF.
test('a spreadsheet\'s Windows-1252 file is read as the native reader reads it', async () => {
  const here = tab(fresh());
  await until(here, (s) => s.ready());
  const latin = Buffer.concat([
    Buffer.from(HEADER + '\r\n2026-10-01T09:00:00+02:00;S;L'), Buffer.from([0xe9]),
    Buffer.from('a;CP;bilan;;;;;;;;;0;7\r\n2026-10-01T09:05:00+02:00;S;Z'), Buffer.from([0x9c]),
    Buffer.from(';CP;bilan;;;;;;;;;0;5\r\n')]);
  const result = await OrbelineStore.importFile(here, latin, newRows);
  assert.strictEqual(result.added, 2);
  assert.deepStrictEqual(here.lines().map((l) => l.split(';')[2]), ['Léa', 'Zœ']);
});

test('an erase takes the rows the teacher was shown, not those another tab added since', async () => {
  const name = fresh();
  const here = tab(name, false), other = tab(name, false);
  await until(here, (s) => s.ready());
  await until(other, (s) => s.ready());
  await here.add([bilan('ANA', 7), bilan('BOB', 8)]);
  await other.add([bilan('CLEO', 9)]);
  assert.strictEqual(await here.eraseShown(), 2);
  assert.deepStrictEqual(here.lines(), [bilan('CLEO', 9)]);
});

test('an erase takes the rows the teacher was asked about, even when more were read since', async () => {
  const name = fresh();
  const here = tab(name), other = tab(name);
  await until(here, (s) => s.ready());
  await until(other, (s) => s.ready());
  await here.add([bilan('ANA', 7), bilan('BOB', 8)]);
  const asked = here.mark();
  await other.add([bilan('CLEO', 9)]);
  await until(here, (s) => s.count() === 3);
  assert.strictEqual(await here.eraseShown(asked), 2);
  assert.deepStrictEqual(here.lines(), [bilan('CLEO', 9)]);
  await until(other, (s) => s.count() === 1);
});

test('a write the browser refuses fails whole: none of its rows is kept', async () => {
  const here = tab(fresh());
  await until(here, (s) => s.ready());
  await here.add([bilan('ANA', 7)]);
  const { IDBObjectStore } = require('fake-indexeddb');
  const real = IDBObjectStore.prototype.add;
  let calls = 0;
  IDBObjectStore.prototype.add = function (...args) {
    if (++calls === 2) throw new DOMException('plein', 'QuotaExceededError');
    return real.apply(this, args);
  };
  try {
    await assert.rejects(here.add([bilan('BOB', 8), bilan('CLEO', 9)]), /plein/);
  } finally {
    IDBObjectStore.prototype.add = real;
  }
  await here.reread();
  assert.deepStrictEqual(here.lines(), [bilan('ANA', 7)]);
});
