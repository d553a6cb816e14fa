// The level given back in the page: with the notebook on, a pupil's
// evaluation, a reload, and the same pupil coming back finds the new level
// typed in the control test's field; Enter confirms it and the rows say so.
// A pupil the notebook does not know finds the field empty.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openPage } = require('./support');
const { Pupil, row } = require('./pupil');
const { openPanel, until, expectState, closePanel } = require('./teacher');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// The rows the panel keeps, as cells.
async function storedRows(page) {
  const text = await page.evaluate(() => OrbelineNotebook.rows());
  return text.split('\n').filter((l) => l.length > 0).map((l) => l.split(';'));
}

test('a returning pupil finds the level of the evaluation before the reload', async () => {
  const { page, context, errors } = await openPage(browser, { width: 1400, height: 850 });
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    const panel = await openPanel(page);
    await panel.locator('#actif').check();
    await expectState(page, panel, /^Le carnet est activé\. 0 ligne gardée\.$/);
    await closePanel(page, panel);

    await pupil.startUpTo('1');
    await pupil.signInNew('lea', 'CP');
    await pupil.type('1');
    for (let trial = 1; trial <= 20; ++trial) await pupil.answerTrial(40, true);
    const results = await pupil.await('results');
    const level = row(results, 5).replace(/^NOUVEAU NIVEAU =\s*/, '');
    assert.match(level, /^\d\d?$/);
    await pupil.press('Enter');
    await pupil.await('next step');
    await pupil.type('3');
    await page.waitForSelector('#ending:not([hidden])', { timeout: 10000 });
    let rows = await storedRows(page);
    assert.strictEqual(rows.length, 21);
    assert.deepStrictEqual([rows[20][4], rows[20][14]], ['bilan', level]);

    // Up to the control test's field, after a reload.
    async function upToControlTest(name) {
      await page.reload();
      await pupil.await('title');
      await pupil.startUpTo('1');
      await pupil.await('intro');
      await pupil.leave('intro', ' ');
      await pupil.await('name');
      await pupil.type(name);
      await pupil.press('Enter');
      await pupil.await('used before');
      await pupil.type('oui');
      await pupil.press('Enter');
      return pupil.await('control');
    }
    let control = await upToControlTest('lea');
    assert.strictEqual(row(control, 11), `AU TEST DE CONTROLE: ${level}`);
    await pupil.press('Enter');
    await pupil.await('activity menu');
    await pupil.type('2');
    await pupil.answerTrial(20, true);
    // Stored asynchronously.
    await until(page, 'the training trial stored', async () => (await storedRows(page)).length === 22);
    rows = await storedRows(page);
    const last = rows[rows.length - 1];
    assert.deepStrictEqual([last[2], last[4], last[13], last[17]],
      ['LEA', 'entrainement', level, 'confirme']);

    control = await upToControlTest('zoe');
    assert.strictEqual(row(control, 11), 'AU TEST DE CONTROLE:');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
