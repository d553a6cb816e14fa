// The one rule for a list that cannot be seen, in the page: a window below
// 640x400 CSS pixels shows the terminal's notice instead of a cut screen,
// and the list's time stands still meanwhile (its keys dropped); back to a
// large window, the list comes back with the time it had left. Another
// window over the page or another tab change nothing: the list goes at its
// time (the virtual-clock tests of the paced platform play those).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openPage, waitFor, dump } = require('./support');
const { Pupil, kindOf, readList } = require('./pupil');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('a window of 500x350 shows the notice and the list stands still', async () => {
  const { page, context } = await openPage(browser);
  try {
    const pupil = new Pupil(page);
    await pupil.startUpTo('5');
    // Level 30: a list of 4239 polls, 2.1 s.
    await pupil.signInReturning('banc', 30);
    await pupil.type('1');
    await waitFor(page, 'a complete list', (s) => readList(s, 40) !== null);
    await page.setViewportSize({ width: 500, height: 350 });
    await page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });
    assert.match(await page.textContent('#notice'), /Agrandissez la fenêtre/);
    // Twice the list's time behind the notice, a space typed there too.
    await pupil.type(' ');
    await page.waitForTimeout(4300);
    const behind = await pupil.screen();
    assert.notStrictEqual(readList(behind, 40), null, dump(behind));
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForSelector('#notice', { state: 'hidden', timeout: 10000 });
    // The list again, then its end by itself: the space was dropped.
    const back = await pupil.screen();
    assert.notStrictEqual(readList(back, 40), null, dump(back));
    const answer = await waitFor(page, 'the answer screen', (s) => kindOf(s) === 'answer');
    assert.strictEqual(kindOf(answer), 'answer');
  } finally {
    await context.close();
  }
});
