// The page's keyboard: it has the focus from the start; the keys the
// program uses are taken from the browser, the browser's own are left to
// it; a dead key or a lone modifier is no key at all, the character it
// composes is one.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openPage } = require('./support');
const { Pupil, kindOf } = require('./pupil');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// Whether the page prevents the browser's default action for a keydown.
async function prevented(page, init) {
  return page.evaluate((i) => !window.dispatchEvent(
      new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, i))), init);
}

test('the keys the page takes and the ones it leaves to the browser', async () => {
  const { page, context } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen',
                       'the page has the keyboard focus without a click');
    const taken = [
      { key: ' ' }, { key: 'Backspace' }, { key: 'Tab' }, { key: 'Tab', shiftKey: true },
      { key: 'ArrowLeft' }, { key: 'ArrowDown' }, { key: 'Home' }, { key: 'End' },
      { key: 'PageUp' }, { key: 'PageDown' }, { key: 'Enter' }, { key: 'Escape' }, { key: 'a' },
      { key: 'é' }, { key: 'F1' }, { key: 'h', ctrlKey: true }, { key: 'ArrowLeft', ctrlKey: true },
      { key: 'a', altKey: true }, { key: '@', ctrlKey: true, altKey: true },
    ];
    const left = [
      { key: 'F5' }, { key: 'F11' }, { key: 'F12' }, { key: 'r', ctrlKey: true },
      { key: 'w', ctrlKey: true }, { key: 't', ctrlKey: true }, { key: 'l', ctrlKey: true },
      { key: 'I', ctrlKey: true, shiftKey: true }, { key: 'Tab', ctrlKey: true },
      { key: 'PageDown', ctrlKey: true }, { key: '+', ctrlKey: true }, { key: '0', ctrlKey: true },
      { key: 'ArrowLeft', altKey: true }, { key: 'F4', altKey: true }, { key: 'c', metaKey: true },
      { key: 'Dead' }, { key: 'Shift', shiftKey: true }, { key: 'Control', ctrlKey: true },
    ];
    for (const k of taken) assert.strictEqual(await prevented(page, k), true, JSON.stringify(k));
    for (const k of left) assert.strictEqual(await prevented(page, k), false, JSON.stringify(k));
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
