// The page's keyboard in Firefox ESR, driven over WebDriver BiDi by
// puppeteer-core: the same keys taken and left to the browser as in
// Chromium, and the AZERTY number row at every screen that waits for a
// number. Skipped, saying why, where Debian's firefox-esr is not installed.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { pageUrl, recordFrames, firefoxMissing, launchFirefox } = require('./support');
const { Pupil } = require('./pupil');
const { azertyWalk, checkTakenAndLeft } = require('./azerty');

const missing = firefoxMissing;

let browser;
test.before(async () => {
  if (!missing) browser = await launchFirefox();
});
test.after(async () => { if (browser) await browser.close(); });

// A fresh page of the program, with the same recording of frames as in
// Chromium (support.js), and the wait the shared helpers use.
async function openPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.waitForTimeout = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // Firefox runs the script in the new tab's blank page too, which has no
  // screen to watch.
  await page.evaluateOnNewDocument(
      `if (location.protocol === 'file:') (${recordFrames.toString()})();`);
  await page.goto(pageUrl);
  return { page, context, errors };
}

test('Firefox: the keys the page takes and the ones it leaves to the browser',
     { skip: missing }, async () => {
  const { page, context } = await openPage();
  try {
    await new Pupil(page).await('title');
    await checkTakenAndLeft(page);
  } finally {
    await context.close();
  }
});

test('Firefox: an AZERTY number row answers every screen that waits for a number',
     { skip: missing }, async () => {
  const { page, context, errors } = await openPage();
  try {
    const { right } = await azertyWalk(page);
    assert.strictEqual(right, 10, 'every number typed with the number row was judged right');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
