// The page's keyboard: it has the focus from the start; it takes from the
// browser only the keys some screen has a use for and leaves the others to
// it; a dead key or a lone modifier is no key at all, the character it
// composes is one; a French AZERTY pupil types numbers with the number row.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openPage } = require('./support');
const { Pupil, kindOf } = require('./pupil');
const { azertyWalk, checkTakenAndLeft, sendAll, LEFT } = require('./azerty');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('the keys the page takes and the ones it leaves to the browser', async () => {
  const { page, context } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen',
                       'the page has the keyboard focus without a click');
    await checkTakenAndLeft(page);
  } finally {
    await context.close();
  }
});

test('keys left to the browser never reach the program', async () => {
  const { page, context } = await openPage(browser);
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    // The title ends on any key the program gets.
    await sendAll(page, LEFT);
    await page.waitForTimeout(300);
    assert.strictEqual(kindOf(await pupil.screen()), 'title');
  } finally {
    await context.close();
  }
});

test('a dead key and a lone modifier are no key; the composed character is one', async () => {
  const { page, context } = await openPage(browser);
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    await page.evaluate(() => {
      for (const key of ['Dead', 'Shift', 'Alt', 'CapsLock'])
        window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    });
    await page.waitForTimeout(300);
    assert.strictEqual(kindOf(await pupil.screen()), 'title');
    // The key after a dead key brings the composed character.
    await page.evaluate(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ê', bubbles: true }));
    });
    await pupil.await('splash');
  } finally {
    await context.close();
  }
});

test('an AZERTY number row answers every screen that waits for a number', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    const { right } = await azertyWalk(page);
    assert.strictEqual(right, 10, 'every number typed with the number row was judged right');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
