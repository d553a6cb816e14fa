// Collecting a device by QR code, page to page: the sending page draws its
// codes (zxing-cpp's writer), each is taken as a picture of the panel, and the
// receiving page reads them through the path its camera's frames take
// (zxing-cpp's reader, then the program's Collection): its notebook ends as
// the union; codes read twice add nothing, any order works, a missing part is
// named, a foreign code is refused; once the teacher confirms, the sender's
// rows are collected and only new rows are shown next time.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launch, openPage } = require('./support');
const { Pupil, row } = require('./pupil');
const { HEADER, openPanel, until, expectState, exportText, appendRows, tableOf } = require('./teacher');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// A training trial's row as the program writes it, of 2026-12-30.
// Its times and answers vary as a pupil's do (a fixed draw), so that the
// rows take several codes.
let seed = 7;
const draw = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
function trialRow(name, trial, day = '2026-12-30') {
  const rang = 1 + draw(20);
  const answer = draw(3) ? rang : 1 + draw(20);
  return `${day}T09:${String(trial).padStart(2, '0')}:${String(draw(60)).padStart(2, '0')};` +
         `S-${name};${name};CP;entrainement;${trial};colonne;20;${rang};${answer};` +
         `${answer === rang ? 'oui' : 'non'};${5 + draw(30)},${draw(100)};${draw(4)},${draw(100)};` +
         `${4 + draw(3)};${4 + draw(3)};+01:00\n`;
}
function rowsOf(names, trials, day) {
  const rows = [];
  for (const name of names) for (let t = 1; t <= trials; ++t) rows.push(trialRow(name, t, day));
  return rows;
}
// A started page with rows (and the class list its panel keeps, if given),
// its panel open.
async function device(rows, list = '') {
  const d = await openPage(browser);
  await new Pupil(d.page).await('title');
  if (list) await d.page.evaluate((text) => localStorage.setItem('orbeline.liste-de-la-classe', text), list);
  if (rows.length) await appendRows(d.page, rows);
  d.panel = await openPanel(d.page);
  await expectState(d.page, d.panel, new RegExp(`${rows.length} lignes? gardées?\\.`));
  return d;
}
// The sender's codes, each as the picture the panel shows (PNG, base64).
async function pictures({ page, panel }) {
  // By hand, one after another (the codes' own turning is tested apart).
  await panel.locator('#defiler').evaluate((box) => { box.checked = false; });
  await panel.locator('#relever').click();
  await panel.locator('#codes').waitFor();
  const shots = [];
  for (;;) {
    const numero = await panel.locator('#code-numero').textContent();
    const [, k, n] = /^Code (\d+) sur (\d+)/.exec(numero);
    await panel.locator('#code svg').waitFor();
    shots.push((await panel.locator('#code').screenshot()).toString('base64'));
    if (k === n) break;
    await panel.locator('#code-apres').click();
    await until(page, `code ${Number(k) + 1}`, async () =>
      (await panel.locator('#code-numero').textContent()).startsWith(`Code ${Number(k) + 1} `));
  }
  return shots;
}
// A picture handed to the receiver's reading, as a camera's frame; what the
// panel then says.
async function show({ page, panel }, png) {
  await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    await OrbelineReleve.readImage(g.getImageData(0, 0, c.width, c.height));
  }, png);
  return panel.locator('#message').textContent();
}
const names = (text) => text.split('\n').slice(1, -1).map((l) => l.split(';')[2]).sort();

test('two devices collected by a third, codes in reverse order and twice: its notebook is the union', async () => {
  const a = await device(rowsOf(['ANA', 'BOB'], 25));
  const b = await device(rowsOf(['CLEO', 'DAVID', 'EVA'], 10));
  const c = await device(rowsOf(['FANNY'], 2));
  try {
    const fromA = await pictures(a);
    const fromB = await pictures(b);
    assert.ok(fromA.length >= 2, `${fromA.length} codes for 50 rows`);
    // A's codes backwards, the last one twice; B's with its first twice, apart.
    let said = '';
    for (const png of fromA.slice().reverse()) said = await show(c, png);
    assert.match(said, new RegExp(`^Appareil \\w+ : les ${fromA.length} codes sont lus, 50 lignes de 2 élèves ; 50 nouvelle\\(s\\) ligne\\(s\\) ajoutée\\(s\\)`));
    await expectState(c.page, c.panel, /52 lignes gardées\./);
    assert.match(await show(c, fromA[1]), /déjà lu, cet appareil est complet/);
    said = await show(c, fromB[0]);
    assert.match(said, /code 1 sur \d+ lu ; il manque/);
    for (const png of fromB.slice(1)) said = await show(c, png);
    assert.match(said, /30 lignes de 3 élèves ; 30 nouvelle/);
    await show(c, fromB[0]);
    await expectState(c.page, c.panel, /82 lignes gardées\./);
    for (const d of [a, b]) await d.panel.locator('#releve-fermer').click();
    const all = names(await exportText(c.page, c.panel));
    const expected = names(await exportText(a.page, a.panel)).concat(
      names(await exportText(b.page, b.panel)), ['FANNY', 'FANNY']).sort();
    assert.deepStrictEqual(all, expected);
    for (const d of [a, b, c]) assert.deepStrictEqual(d.errors, []);
    for (const d of [a, b, c]) assert.deepStrictEqual(d.requests, [], 'the page asks for nothing');
  } finally {
    for (const d of [a, b, c]) await d.context.close();
  }
});

test('a missing part is named, a foreign code is refused, and nothing is added', async () => {
  const a = await device(rowsOf(['ANA', 'BOB', 'CLEO'], 20));
  const c = await device([]);
  try {
    const fromA = await pictures(a);
    assert.ok(fromA.length >= 3, `${fromA.length} codes for 60 rows`);
    let said = '';
    for (const png of fromA.filter((_, i) => i !== 1)) said = await show(c, png);
    assert.match(said, new RegExp(`il manque le code 2 sur ${fromA.length}|il manque le code 2\\b`));
    // A web address's code, as another program would show.
    const foreign = await c.page.evaluate(async () => {
      const out = await OrbelineQr.draw('https://www.exemple.fr/inscription');
      const img = new Image();
      img.src = 'data:image/svg+xml;base64,' + btoa(out.svg.replace('<svg ', '<svg width="400" height="400" '));
      await img.decode();
      const cv = document.createElement('canvas');
      cv.width = cv.height = 400;
      const g = cv.getContext('2d');
      g.fillStyle = '#fff';
      g.fillRect(0, 0, 400, 400);
      g.drawImage(img, 0, 0, 400, 400);
      await OrbelineReleve.readImage(g.getImageData(0, 0, 400, 400));
      return document.getElementById('panneau').contentDocument.getElementById('message').textContent;
    });
    assert.match(foreign, /^Code refusé : /);
    await expectState(c.page, c.panel, /0 ligne gardée\./);
    // Leaving the camera says which part is still missing.
    await c.panel.locator('#camera-fermer').evaluate((b) => b.click());
    assert.match(await c.panel.locator('#message').textContent(), /^Relevé incomplet : appareil \w+ : il manque/);
    assert.deepStrictEqual(a.errors.concat(c.errors), []);
  } finally {
    await a.context.close();
    await c.context.close();
  }
});

test('once the teacher confirms, the rows are collected: next time only the new ones, or those since a date', async () => {
  const a = await device(rowsOf(['ANA'], 20, '2026-12-29').concat(rowsOf(['ANA'], 10)));
  const c = await device([]);
  try {
    const first = await pictures(a);
    await a.panel.locator('#releve-fini').click();
    assert.match(await a.panel.locator('#message').textContent(), /^Relevé terminé/);
    await a.panel.locator('#relever').click();
    assert.match(await a.panel.locator('#message').textContent(), /déjà relevées : rien à relever/);
    await expectState(a.page, a.panel, /30 lignes gardées\./);
    // A pupil plays on: one code with the new row alone.
    await appendRows(a.page, [trialRow('BOB', 1)]);
    await expectState(a.page, a.panel, /31 lignes gardées\./);
    const next = await pictures(a);
    assert.strictEqual(next.length, 1);
    let said = await show(c, next[0]);
    assert.match(said, /le code est lu, 1 ligne de 1 élève/);
    // Since a date: every row of that day again, collected or not.
    await a.panel.locator('#releve-fermer').click();
    await a.panel.locator('#depuis').fill('2026-12-30');
    const again = await pictures(a);
    for (const png of again) said = await show(c, png);
    assert.match(said, /11 lignes de 2 élèves ; 10 nouvelle/);
    await expectState(c.page, c.panel, /11 lignes gardées\./);
    assert.ok(first.length >= 2);
    assert.deepStrictEqual(a.errors.concat(c.errors), []);
  } finally {
    await a.context.close();
    await c.context.close();
  }
});

const LIST = 'eleve;temps_majore;lettres_espacees\n';

test('a device\'s class list comes with its rows: new pupils added, this device\'s measures kept, shown and kept after a reload', async () => {
  const a = await device(rowsOf(['ANA', 'BOB'], 20), LIST + 'Léa;1/4;oui\nAna;oui;\nTom;1/2;\n');
  const c = await device(rowsOf(['EVA'], 3), LIST + 'LEA;oui;\nZoé;;oui\n');
  try {
    assert.deepStrictEqual(await tableOf(c.panel), [['LEA', 'oui', false], ['Zoé', '', true]]);
    const fromA = await pictures(a);
    assert.ok(fromA.length >= 2, `${fromA.length} codes`);
    let said = '';
    for (const png of fromA.slice().reverse()) said = await show(c, png);
    assert.match(said, new RegExp(`^Appareil \\w+ : les ${fromA.length} codes sont lus, 40 lignes de 2 élèves, ` +
      'et la liste de la classe de 3 élèves ; 40 nouvelle\\(s\\) ligne\\(s\\) ajoutée\\(s\\) au carnet\\. ' +
      'Liste de la classe : 2 élèves ajoutés ; LEA : mesures différentes sur l\'autre appareil, celles de cet ' +
      'appareil gardées\\. Elle s\'applique au prochain rechargement de la page\\.$'));
    await expectState(c.page, c.panel, /43 lignes gardées\./);
    const merged = [['LEA', 'oui', false], ['Zoé', '', true], ['Ana', 'oui', false], ['Tom', '1/2', false]];
    assert.deepStrictEqual(await tableOf(c.panel), merged);
    // Read again: nothing more, the list as it was.
    assert.match(await show(c, fromA[1]), /déjà lu, cet appareil est complet/);
    assert.deepStrictEqual(await tableOf(c.panel), merged);
    // Kept: after a reload the program reads it as it starts, and the panel shows it.
    await c.page.reload();
    const title = await new Pupil(c.page).await('title');
    assert.strictEqual(row(title, 23), ' Liste de la classe : 4 élèves (liste-de-la-classe.csv)');
    c.panel = await openPanel(c.page);
    assert.deepStrictEqual(await tableOf(c.panel), merged);
    // Once A's rows are collected, its codes carry its list alone.
    await a.panel.locator('#releve-fini').click();
    const listOnly = await pictures(a);
    assert.strictEqual(listOnly.length, 1);
    assert.match(await a.panel.locator('#message').textContent(), /liste de la classe seule/);
    assert.match(await show(c, listOnly[0]), /^Appareil \w+ : le code est lu, aucune ligne, et la liste de la classe de 3 élèves ; 0 nouvelle\(s\) ligne\(s\) ajoutée\(s\) au carnet\. Liste de la classe : LEA : mesures différentes sur l'autre appareil, celles de cet appareil gardées\.$/);
    assert.deepStrictEqual(a.errors.concat(c.errors), []);
  } finally {
    await a.context.close();
    await c.context.close();
  }
});

test('a class list this browser refuses to keep is said, and the rows still come', async () => {
  const a = await device(rowsOf(['ANA'], 5), LIST + 'Ana;1/2;oui\n');
  const c = await device([], LIST + 'Léa;oui;\n');
  try {
    await c.page.evaluate(() => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'orbeline.liste-de-la-classe') throw new DOMException('plein', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    });
    let said = '';
    for (const png of await pictures(a)) said = await show(c, png);
    assert.match(said, / ; 5 nouvelle\(s\) ligne\(s\) ajoutée\(s\) au carnet\. Ce navigateur ne laisse pas garder la liste de la classe : 1 élève de l'autre appareil n'y est pas ajouté\.$/);
    await expectState(c.page, c.panel, /5 lignes gardées\./);
    assert.deepStrictEqual(await tableOf(c.panel), [['Léa', 'oui', false]]);
    assert.deepStrictEqual(a.errors.concat(c.errors), []);
  } finally {
    await a.context.close();
    await c.context.close();
  }
});

// The native program's relevé page (stores/releve) as a source: its codes,
// drawn by the native zxing-cpp, read by the page beside another page's.
test('a computer\'s native relevé page and a tablet\'s codes end in one notebook, their union', {
  skip: process.env.ORBELINE_RELEVE_PAGE ? false : 'ORBELINE_RELEVE_PAGE (tests/web) not given',
}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-releve-'));
  const a = await device(rowsOf(['ANA', 'BOB'], 20));
  const c = await device(rowsOf(['EVA'], 3));
  try {
    const csv = path.join(dir, 'carnet.csv');
    fs.writeFileSync(csv, HEADER + '\n' + rowsOf(['CLEO', 'DAVID', 'ELIOTT'], 12, '2026-12-29').join(''));
    const html = path.join(dir, 'releve.html');
    const made = spawnSync(process.env.ORBELINE_RELEVE_PAGE, [csv, 'POSTE3', html], { encoding: 'utf8' });
    assert.strictEqual(made.status, 0, made.stderr);
    const native = await browser.newPage();
    await native.goto('file://' + html);
    const svgs = native.locator('section.code svg');
    await native.evaluate(() => {
      document.querySelectorAll('section.code').forEach((s) => { s.style.display = 'block'; s.hidden = false; });
      document.querySelectorAll('section.code svg').forEach((s) => {
        s.style.width = '500px';
        s.style.height = '500px';
      });
    });
    const fromNative = [];
    for (let i = 0; i < await svgs.count(); ++i) fromNative.push((await svgs.nth(i).screenshot()).toString('base64'));
    await native.close();
    assert.ok(fromNative.length >= 2, `${fromNative.length} codes for 36 rows`);
    const fromA = await pictures(a);
    // Interleaved: the native page's codes backwards between the tablet's.
    const order = [];
    fromNative.slice().reverse().forEach((png, i) => { order.push(png); if (fromA[i]) order.push(fromA[i]); });
    fromA.slice(fromNative.length).forEach((png) => order.push(png));
    const said = [];
    for (const png of order) said.push(await show(c, png));
    assert.ok(said.some((s) => /^Appareil POSTE3 : les \d+ codes sont lus, 36 lignes de 3 élèves ; 36 nouvelle/.test(s)), said.join('\n'));
    assert.ok(said.some((s) => /40 lignes de 2 élèves ; 40 nouvelle/.test(s)), said.join('\n'));
    await expectState(c.page, c.panel, /79 lignes gardées\./);
    await a.panel.locator('#releve-fermer').click();
    const expected = names(await exportText(a.page, a.panel)).concat(
      ['EVA', 'EVA', 'EVA'], ...['CLEO', 'DAVID', 'ELIOTT'].map((n) => Array(12).fill(n))).sort();
    assert.deepStrictEqual(names(await exportText(c.page, c.panel)), expected);
    assert.deepStrictEqual(a.errors.concat(c.errors), []);
  } finally {
    await a.context.close();
    await c.context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a computer\'s native relevé page carries the class list beside its notebook into a tablet with none', {
  skip: process.env.ORBELINE_RELEVE_PAGE ? false : 'ORBELINE_RELEVE_PAGE (tests/web) not given',
}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-releve-list-'));
  const c = await device([]);
  try {
    const csv = path.join(dir, 'carnet.csv');
    fs.writeFileSync(csv, HEADER + '\n' + rowsOf(['CLEO', 'LEA'], 10, '2026-12-29').join(''));
    // As a spreadsheet saves it: the mark, Windows line ends, a bad line skipped.
    const list = path.join(dir, 'liste-de-la-classe.csv');
    fs.writeFileSync(list, '\ufeff' + LIST.replace('\n', '\r\n') + 'Léa;1/3;oui\r\nCléo;;oui\r\nMax;2/3;\r\n');
    const html = path.join(dir, 'releve.html');
    const made = spawnSync(process.env.ORBELINE_RELEVE_PAGE, [csv, 'POSTE4', html, list], { encoding: 'utf8' });
    assert.strictEqual(made.status, 0, made.stderr);
    const native = await browser.newPage();
    await native.goto('file://' + html);
    assert.match(await native.locator('header').textContent(), /20 lignes, 2 élèves, et la liste de la classe \(2 élèves\)/);
    await native.evaluate(() => {
      document.querySelectorAll('section.code').forEach((s) => { s.style.display = 'block'; });
      document.querySelectorAll('section.code svg').forEach((s) => { s.style.width = '500px'; s.style.height = '500px'; });
    });
    const svgs = native.locator('section.code svg');
    const codes = [];
    for (let i = 0; i < await svgs.count(); ++i) codes.push((await svgs.nth(i).screenshot()).toString('base64'));
    await native.close();
    let said = '';
    for (const png of codes.reverse()) said = await show(c, png);
    assert.match(said, /^Appareil POSTE4 : .*20 lignes de 2 élèves, et la liste de la classe de 2 élèves ; 20 nouvelle\(s\) ligne\(s\) ajoutée\(s\) au carnet\. Liste de la classe : 2 élèves ajoutés\. Elle s'applique au prochain rechargement de la page\.$/);
    assert.deepStrictEqual(await tableOf(c.panel), [['Léa', 'oui', true], ['Cléo', '', true]]);
    assert.deepStrictEqual(c.errors, []);
  } finally {
    await c.context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('left alone, the codes follow one another, the last by the first; a step by hand stops them', async () => {
  const a = await device(rowsOf(['ANA', 'BOB'], 20));
  try {
    await a.panel.locator('#relever').click();
    const numero = a.panel.locator('#code-numero');
    await until(a.page, 'code 1', async () => /^Code 1 sur 2 /.test(await numero.textContent()));
    await until(a.page, 'code 2 by itself', async () => /^Code 2 sur 2 /.test(await numero.textContent()));
    await until(a.page, 'code 1 again', async () => /^Code 1 sur 2 /.test(await numero.textContent()));
    await a.panel.locator('#code-apres').click();
    assert.strictEqual(await a.panel.locator('#defiler').isChecked(), false);
    assert.match(await numero.textContent(), /^Code 2 sur 2 /);
    await a.page.waitForTimeout(3000);
    assert.match(await numero.textContent(), /^Code 2 sur 2 /, 'still the code stepped to');
    assert.deepStrictEqual(a.errors, []);
  } finally {
    await a.context.close();
  }
});
