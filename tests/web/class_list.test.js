// The class list in the teacher's panel: a pupil added with her measures,
// kept over a reload and read by the program as it starts (the title says
// so, her list stays a third longer and her rows name the measures), then
// downloaded beside the notebook and imported back, told from a notebook
// by its header.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, openPage, waitFor } = require('./support');
const { Pupil, row, readList } = require('./pupil');
const { openPanel, expectState, closePanel, tableOf } = require('./teacher');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-class-list-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

test('the class list: edited, kept over a reload, applied, exported and imported', async () => {
  const { page, errors } = await openPage(browser, { width: 1400, height: 850 });
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    let panel = await openPanel(page);
    await panel.locator('#actif').check();
    await panel.locator('#liste-ajouter').click();
    await panel.locator('#liste-eleves input[type="text"]').fill('Léa');
    await panel.locator('#liste-eleves input[type="text"]').press('Tab');
    await panel.locator('#liste-eleves select').selectOption('oui');
    await panel.locator('#liste-eleves input[type="checkbox"]').check();
    assert.match(await panel.locator('#message').textContent(), /prochain rechargement/);
    await closePanel(page, panel);

    // Read as the page starts: the title names it.
    await page.reload();
    const title = await pupil.await('title');
    assert.strictEqual(row(title, 23), ' Liste de la classe : 1 élève (liste-de-la-classe.csv)');
    panel = await openPanel(page);
    assert.deepStrictEqual(await tableOf(panel), [['Léa', 'oui', true]]);
    await closePanel(page, panel);

    // LEA's first training list: 19,49 s for anyone at level 5, a third more for her.
    await pupil.startUpTo('1');
    await pupil.signInNew('lea', 'CP');
    await pupil.type('2');
    await pupil.answerTrial(20, true);
    // Its row is kept once the trial is over: when the next list shows.
    await waitFor(page, 'the second list', (sc) => readList(sc, 20) !== null);
    panel = await openPanel(page);
    await expectState(page, panel, /1 ligne gardée\./);

    // The download: the notebook, and the list beside it.
    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    await panel.locator('#exporter').click();
    const end = Date.now() + 10000;
    while (downloads.length < 2 && Date.now() < end) await page.waitForTimeout(20);
    assert.deepStrictEqual(downloads.map((d) => d.suggestedFilename()),
      ['carnet-orbeline.csv', 'liste-de-la-classe.csv']);
    const notebook = fs.readFileSync(await downloads[0].path(), 'utf8').split('\n');
    const cells = notebook[1].split(';');
    assert.strictEqual(cells[2], 'LEA');
    assert.strictEqual(cells[11], '25,98');
    assert.strictEqual(cells[16], 'temps majoré 1/3 + lettres espacées');
    const listText = fs.readFileSync(await downloads[1].path(), 'utf8');
    assert.strictEqual(listText, '\ufeffeleve;temps_majore;lettres_espacees\nLéa;oui;oui\n');
    await closePanel(page, panel);

    // Gone from this browser, then imported back: the list, not rows.
    await page.evaluate(() => localStorage.removeItem('orbeline.liste-de-la-classe'));
    await page.reload();
    await pupil.await('title');
    panel = await openPanel(page);
    assert.deepStrictEqual(await tableOf(panel), []);
    const listFile = path.join(dir, 'liste-de-la-classe.csv');
    fs.writeFileSync(listFile, listText);
    await panel.locator('#fichier').setInputFiles(listFile);
    await expectState(page, panel, /1 ligne gardée\./);
    const end2 = Date.now() + 10000;
    while ((await tableOf(panel)).length === 0 && Date.now() < end2) await page.waitForTimeout(20);
    assert.deepStrictEqual(await tableOf(panel), [['Léa', 'oui', true]]);
    assert.match(await panel.locator('#message').textContent(), /^Liste de la classe importée : 1 élève/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
  }
});
