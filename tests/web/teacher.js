// What the browser tests of the teacher's panel share: the panel opened and
// closed, its state line awaited, a download read, rows put in the store.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');

const HEADER = 'date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;' +
  'temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc;mesures;niveau_repris';

async function openPanel(page) {
  await page.click('#enseignant');
  const panel = page.frameLocator('#panneau');
  await panel.locator('#etat').waitFor();
  return panel;
}
// Polls an asynchronous check until it holds, or fails naming `what` (a
// text, or a function that gives it as things stand then).
async function until(page, what, check, limitMs = 10000) {
  const end = Date.now() + limitMs;
  while (!(await check())) {
    if (Date.now() > end) assert.fail(`waited in vain for ${typeof what === 'function' ? what() : what}`);
    await page.waitForTimeout(20);
  }
}
// The panel's state line, once it matches (the rows are stored asynchronously).
async function expectState(page, panel, pattern) {
  let text = '';
  await until(page, () => `the state ${pattern} (it says "${text}")`,
    async () => pattern.test(text = await panel.locator('#etat').textContent()));
}
async function closePanel(page, panel) {
  await panel.locator('#fermer').click();
  await page.waitForSelector('#panneau', { state: 'detached' });
}
async function exportText(page, panel) {
  const [download] = await Promise.all([page.waitForEvent('download'), panel.locator('#exporter').click()]);
  return fs.readFileSync(await download.path(), 'utf8');
}
// The notebook on, and rows from the program (their date cell empty).
async function appendRows(page, lines) {
  await page.evaluate((rows) => {
    localStorage.setItem('orbeline.carnet.actif', 'oui');
    rows.forEach((line) => OrbelineNotebook.append(line));
  }, lines);
}
// A training trial's row as the program hands it to the page.
function trialRow(name, trial) {
  return `;S;${name};CP;entrainement;${trial};colonne;20;3;3;oui;19,51;1,00;5;5\n`;
}

// The class list's table in a panel: [name, extra time, spaced letters].
async function tableOf(panel) {
  const rows = panel.locator('#liste-eleves tr');
  const out = [];
  for (let i = 0; i < await rows.count(); ++i) {
    const r = rows.nth(i);
    out.push([await r.locator('input[type="text"]').inputValue(), await r.locator('select').inputValue(),
              await r.locator('input[type="checkbox"]').isChecked()]);
  }
  return out;
}

module.exports = { HEADER, openPanel, until, expectState, closePanel, exportText, appendRows,
                   trialRow, tableOf };
