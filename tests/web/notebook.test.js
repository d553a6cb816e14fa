// The class notebook in the page: the teacher panel turns it on; a robot
// pupil's training set; after a reload the rows are still there; the export
// is what the native program writes for the same trials (dates and found
// times aside); import merges without duplicates; the report; erase after a
// confirmation; a full storage said, its rows kept for the export. While the
// panel is open no key reaches the program, and the page makes no request.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, openPage } = require('./support');
const { Pupil, kindOf, row } = require('./pupil');
const { HEADER, openPanel, until, expectState, closePanel, exportText } = require('./teacher');

const nativeRow = process.env.ORBELINE_NOTEBOOK_ROW;
const LAYOUTS = { 'colonne': 1, 'diagonale vers la droite': 2, 'diagonale vers la gauche': 3, 'escalier': 4 };

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('the teacher panel: on, a session, reload, export, import, report, erase', async () => {
  const { page, context, requests, errors } = await openPage(browser, { width: 1400, height: 850 });
  try {
    const pupil = new Pupil(page);
    let title = await pupil.await('title');
    assert.match(row(title, 21), /ne lit ni n'écrit aucun fichier/);

    // Keys struck while the panel is open are the panel's, never the program's.
    let panel = await openPanel(page);
    await page.evaluate(() => document.getElementById('screen').focus());
    await page.keyboard.press('Space');
    await page.keyboard.type('12');
    await page.waitForTimeout(500);
    assert.strictEqual(kindOf(await pupil.screen()), 'title', 'a key reached the program');
    await panel.locator('#actif').check();
    await expectState(page, panel, /^Le carnet est activé\. 0 ligne gardée\.$/);
    await closePanel(page, panel);

    // On from the start: the title says where the rows go.
    await page.reload();
    title = await pupil.await('title');
    assert.strictEqual(row(title, 21),
      ' garantie. Les résultats des élèves sont gardés dans le carnet de la classe :');
    assert.match(row(title, 22), /ce navigateur, sur cet ordinateur/);

    await pupil.startUpTo('1');
    await pupil.signInNew('ana', 'CP');
    await pupil.type('2');
    const lived = [];
    for (let trial = 1; trial <= 10; ++trial) {
      const t = await pupil.answerTrial(20, true);
      lived.push(t.cue);
    }
    await pupil.await('continue');
    await pupil.type('NON');
    await pupil.press('Enter');
    await pupil.await('next step');

    await page.reload();
    await pupil.await('title');
    panel = await openPanel(page);
    await expectState(page, panel, /10 lignes gardées\./);

    // The export: the file the native program writes, row for row.
    const exported = await exportText(page, panel);
    assert.ok(exported.startsWith('\ufeff' + HEADER + '\n'), exported.slice(0, 200));
    const lines = exported.slice(1).split('\n').slice(1, -1);
    assert.strictEqual(lines.length, 10);
    lines.forEach((line, i) => {
      const cells = line.split(';');
      assert.match(cells[0], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/, line);
      assert.match(cells[15], /^[+-]\d\d:\d\d$/, line);
      assert.match(cells[1], /^\d{8}-\d{6}-[0-9A-HJKMNP-TV-Z]{8}$/, line);
      assert.match(cells[12], /^\d+,\d\d$/, line);
      assert.ok(cells[6] in LAYOUTS, line);
      const native = execFileSync(nativeRow, ['ANA', '75', 'training', String(i + 1),
        String(LAYOUTS[cells[6]]), '20', '5', String(lived[i]), String(lived[i]), '5', '5']).toString();
      const mine = ['', '', ...cells.slice(2, 12), '', ...cells.slice(13, 15), ''].join(';') + '\n';
      assert.strictEqual(mine, native, `row ${i + 1}`);
    });

    // Import: two rows already there, one new, one unreadable.
    const incoming = path.join(os.tmpdir(), `orbeline-import-${process.pid}.csv`);
    const newRow = '2026-10-01 09:00:00;X;BOB;CP;bilan;;;;;;;;;0;7;+02:00';
    fs.writeFileSync(incoming, HEADER.replace(/;/g, ',') + '\r\n' +
      [lines[0], lines[3]].map((l) => l.split(';').map((c) => (c.includes(',') ? `"${c}"` : c)).join(',')).join('\r\n') +
      '\r\n' + newRow.replace(/;/g, ',') + '\r\nn\'importe quoi\r\n');
    await panel.locator('#fichier').setInputFiles(incoming);
    await until(page, 'the import', async () =>
      /1 ligne\(s\) ajoutée\(s\), 1 ligne\(s\) illisible\(s\)/.test(await panel.locator('#message').textContent()));
    fs.unlinkSync(incoming);
    await expectState(page, panel, /11 lignes gardées\./);
    const merged = await exportText(page, panel);
    assert.ok(merged.startsWith(exported), 'the rows there before stay as they were');
    assert.ok(merged.endsWith(newRow + '\n'));

    // The report, the same function as the program's --bilan.
    await panel.locator('#bilan').click();
    const report = panel.frameLocator('#rapport');
    await report.locator('table.classe').waitFor();
    assert.strictEqual(await report.locator('table.classe tbody tr').count(), 2);
    assert.match(await report.locator('body').textContent(), /ANA.*BOB/s);
    assert.ok(await panel.locator('#imprimer').isVisible());
    if (process.env.ORBELINE_PANEL_SCREENSHOT)
      await page.screenshot({ path: process.env.ORBELINE_PANEL_SCREENSHOT });

    // Erase, after the confirmation; nothing left after a reload.
    await panel.locator('#effacer').click();
    assert.match(await panel.locator('#question').textContent(), /Effacer les 11 lignes/);
    await panel.locator('#non').click();
    await expectState(page, panel, /11 lignes gardées\./);
    await panel.locator('#effacer').click();
    await panel.locator('#oui').click();
    await expectState(page, panel, /0 ligne gardée\./);
    await closePanel(page, panel);
    await page.reload();
    await pupil.await('title');
    panel = await openPanel(page);
    await expectState(page, panel, /^Le carnet est activé\. 0 ligne gardée\.$/);
    // The downloads are the page's own memory (blob:), the frames its own text.
    assert.deepStrictEqual(requests.filter((r) => !/^(blob:|about:srcdoc)/.test(r)), [],
      'no request besides the page itself');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a full storage is said, and its rows are kept for the export', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    // Turned on, then the storage full: every write of a row is refused.
    await page.evaluate(() => {
      localStorage.setItem('orbeline.carnet.actif', 'oui');
      IDBObjectStore.prototype.add = function () {
        throw new DOMException('plein', 'QuotaExceededError');
      };
      OrbelineNotebook.append(';S;ZOE;CP;entrainement;1;colonne;20;3;3;oui;19,51;1,00;5;5\n');
    });
    await until(page, 'the button saying so', async () =>
      (await page.textContent('#enseignant')) === 'Enseignant (carnet plein)');
    const panel = await openPanel(page);
    assert.match(await panel.locator('#plein').textContent(),
      /Le stockage de ce navigateur est plein : 1 ligne attend/);
    const exported = await exportText(page, panel);
    assert.match(exported, /;S;ZOE;CP;entrainement;1;colonne;20;3;3;oui;19,51;1,00;5;5\n$/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// A whiteboard whose pen the page takes for a mouse: the teacher shows the
// on-screen keys from the panel, and the choice holds after a reload.
test('the panel shows the on-screen keys, and the choice is kept', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    // The teacher's menu: a screen that has keys (a title has none).
    const toMenu = async () => {
      const pupil = new Pupil(page);
      await pupil.await('title');
      await pupil.type(' ');
      await pupil.await('splash');
      await pupil.type(' ');
      await pupil.await('teacher');
    };
    await toMenu();
    assert.strictEqual(await page.isVisible('#keys'), false, 'keys shown for a mouse alone');
    let panel = await openPanel(page);
    await panel.locator('#clavier').check();
    await closePanel(page, panel);
    await until(page, 'the keys shown', () => page.isVisible('#keys'));
    await page.reload();
    await toMenu();
    await until(page, 'the keys shown after a reload', () => page.isVisible('#keys'));
    panel = await openPanel(page);
    assert.strictEqual(await panel.locator('#clavier').isChecked(), true);
    await panel.locator('#clavier').uncheck();
    await closePanel(page, panel);
    await until(page, 'the keys hidden', async () => !(await page.isVisible('#keys')));
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
