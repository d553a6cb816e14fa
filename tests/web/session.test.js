// Whole sessions in the page, by a robot pupil reading the text copy: the
// page opened from disk with no request; the title, splash, teacher and
// sign-in; an evaluation of twenty right answers; a training set of ten;
// "3  FIN"; and keys typed ahead as on the terminal.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openPage, waitFor, dump } = require('./support');
const { Pupil, kindOf, readList, row } = require('./pupil');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('a whole session: evaluation, training set, 3  FIN', async () => {
  const { page, context, requests, errors } = await openPage(browser);
  try {
    assert.strictEqual(await page.title(), 'ORBELINE');
    const pupil = new Pupil(page);
    await pupil.startUpTo('1');
    await pupil.signInNew('lea', 'CP');
    await pupil.type('1');
    for (let trial = 1; trial <= 20; ++trial) {
      // During the last verdict's pause, keys typed ahead: they must not
      // dismiss the results screen, which waits for a key of its own.
      const typedAhead = trial === 20 ? async () => {
        await pupil.type('zz');
        await pupil.press('Enter');
      } : undefined;
      const t = await pupil.answerTrial(40, true, typedAhead);
      assert.ok(t.cue >= 2 && t.cue <= 39, `trial ${trial}: cue at ${t.cue}`);
      assert.strictEqual(t.judgedRight, true, `trial ${trial}`);
    }
    const results = await pupil.await('results');
    assert.deepStrictEqual([1, 3, 5, 7, 9].map((n) => row(results, n)), [
      'NOM:LEA', 'ANCIEN  NIVEAU =  0', 'NOUVEAU NIVEAU =  25', 'NOTE TES RESULTATS PUIS',
      'APPUIE SUR  ENTREE']);
    await page.waitForTimeout(400);
    assert.strictEqual(kindOf(await pupil.screen()), 'results', 'the keys typed ahead were lost');
    await pupil.press('Enter');

    // The same pupil again, for a training set of ten.
    const next = await pupil.await('next step');
    assert.strictEqual(row(next, 5), "1  LEA, C 'EST ENCORE A TOI");
    await pupil.type('1');
    await pupil.await('activity menu');
    await pupil.type('2');
    for (let trial = 1; trial <= 10; ++trial) {
      const t = await pupil.answerTrial(20, true);
      assert.strictEqual(t.judgedRight, true, `training trial ${trial}`);
      assert.ok(t.cue >= 2 && t.cue <= 19);
    }
    await pupil.await('continue');
    await pupil.type('NON');
    await pupil.press('Enter');
    await pupil.await('next step');
    await pupil.type('3');

    // The cleared 80-column screen stays, with the line on how to start again.
    await waitFor(page, 'the cleared 80-column screen',
                  (s) => s.width === 80 && kindOf(s) === 'blank');
    await page.waitForSelector('#ending:not([hidden])', { timeout: 10000 });
    const end = await pupil.screen();
    assert.strictEqual(end.width, 80, dump(end));
    assert.strictEqual(kindOf(end), 'blank', dump(end));
    const line = await page.textContent('#ending');
    assert.match(line, /rechargez la page \(bouton ↻ du navigateur, ou Ctrl\+R\u00a0; Cmd\+R sur Mac\)\.$/);
    assert.doesNotMatch(line, /F5/, 'a Chromebook has no F5, a Mac does not use it');
    // Nothing reads the keyboard any more: no cursor invites a key.
    assert.strictEqual(end.visible, false, dump(end));
    assert.deepStrictEqual(requests, [], 'no request besides the page itself');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// Keys waiting when the introduction is drawn: the first is dropped, a
// second ends the screen at once, a third stays for the name. Sent in one
// task, so that all are queued before the program wakes.
test('keys typed ahead of the introduction, as on the terminal', async () => {
  for (const c of [
    { typed: 'a', ends: false, name: 'TON NOM:' },
    { typed: 'ab', ends: true, name: 'TON NOM:' },
    { typed: 'abc', ends: true, name: 'TON NOM: C' },
  ]) {
    const { page, context } = await openPage(browser);
    try {
      const pupil = new Pupil(page);
      await pupil.await('title');
      await pupil.type(' ');
      await pupil.await('splash');
      await pupil.type(' ');
      await pupil.await('teacher');
      await page.evaluate((keys) => {
        for (const key of ['1', ...keys])
          window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
      }, c.typed);
      if (c.ends) {
        await pupil.await('name');
        // The key left over is echoed in the name's field; nothing else comes.
        await waitFor(page, `"${c.name}"`, (s) => row(s, 2) === c.name);
        await page.waitForTimeout(300);
        const s = await pupil.screen();
        assert.strictEqual(row(s, 2), c.name, `typed ahead "${c.typed}"\n${dump(s)}`);
      } else {
        await pupil.await('intro');
        await page.waitForTimeout(300);
        assert.strictEqual(kindOf(await pupil.screen()), 'intro', `typed ahead "${c.typed}"`);
        await pupil.type('x');
        const s = await pupil.await('name');
        assert.strictEqual(row(s, 2), c.name);
      }
    } finally {
      await context.close();
    }
  }
});

// A page out of sight sleeps on a worker's timers, which the browser does
// not slow down: a list shown when the page is hidden still times out (its
// timing is measured by scripts/bench-web).
test('a list times out while the page is hidden', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    const pupil = new Pupil(page);
    await pupil.startUpTo('5');
    await pupil.signInReturning('banc', 30);
    await page.evaluate(() => {
      window.__hidden = false;
      Object.defineProperty(document, 'hidden', { get: () => window.__hidden });
    });
    await pupil.type('1');
    await waitFor(page, 'the first list', (s) => readList(s, 40) !== null);
    await page.evaluate(() => {
      window.__hidden = true;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await pupil.await('answer');
    assert.strictEqual(await page.evaluate(() => window.__frames.some(
        (f) => f.text.startsWith('TON NUMERO'))), true);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
