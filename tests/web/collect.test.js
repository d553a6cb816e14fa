// Gathering a class in the teacher's panel: several notebooks imported at
// once, each file saying how many rows it gave and how many were already
// there, a row two files hold counted once.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, openPage } = require('./support');
const { Pupil } = require('./pupil');
const { HEADER, openPanel, until, expectState, exportText } = require('./teacher');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-collect-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));
function file(name, text) {
  const p = path.join(dir, name);
  fs.writeFileSync(p, text);
  return p;
}
const bilan = (name) => `2026-10-01T09:00:00;X;${name};CP;bilan;;;;;;;;;0;7;+02:00`;

test('several notebooks imported at once: a line for each, every row once', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    const panel = await openPanel(page);
    await expectState(page, panel, /0 ligne gardée\./);
    await panel.locator('#fichier').setInputFiles(file('ana.csv', HEADER + '\n' + bilan('ANA') + '\n'));
    await expectState(page, panel, /1 ligne gardée\./);
    // Two computers' files, both named as each computer names its own; the
    // second holds a row of the first.
    const one = path.join(dir, 'a');
    const two = path.join(dir, 'b');
    fs.mkdirSync(one);
    fs.mkdirSync(two);
    await panel.locator('#fichier').setInputFiles([
      file('a/carnet.csv', HEADER + '\n' + bilan('ANA') + '\n' + bilan('BOB') + '\n'),
      file('b/carnet-2.csv', HEADER + '\n' + bilan('BOB') + '\n' + bilan('CLEO') + '\n' +
           bilan('DANA') + '\n'),
    ]);
    await expectState(page, panel, /4 lignes gardées\./);
    await until(page, 'the import lines', async () =>
      (await panel.locator('#message').textContent()) ===
        '« carnet.csv » : 2 lignes, 1 ajoutée, 1 déjà dans le carnet. ' +
        '« carnet-2.csv » : 3 lignes, 2 ajoutées, 1 déjà dans le carnet.');
    const rows = (await exportText(page, panel)).split('\n').slice(1, -1).map((l) => l.split(';')[2]);
    assert.deepStrictEqual(rows, ['ANA', 'BOB', 'CLEO', 'DANA']);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
