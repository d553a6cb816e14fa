// Firefox ESR in a narrow window with the on-screen keys (a whiteboard's
// browser asked for them): where no whole-number scale fits, the picture is
// scaled down smoothly, so its letters stay legible, and it fits the space
// the keys leave; where one fits, it stays sharp. Skipped, saying why,
// where Debian's firefox-esr is not installed.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { pageUrl, firefoxMissing, launchFirefox } = require('./support');
const { Pupil } = require('./pupil');

const missing = firefoxMissing;

let browser;
test.before(async () => {
  if (!missing) browser = await launchFirefox();
});
test.after(async () => { if (browser) await browser.close(); });

test('Firefox: scaled down smoothly where no whole number fits, sharp where one does',
     { skip: missing }, async () => {
  const cases = [
    // [window, whole-number picture]
    [{ width: 600, height: 700 }, false],
    [{ width: 1280, height: 900 }, true],
  ];
  for (const [viewport, whole] of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.waitForTimeout = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    try {
      await page.setViewport(viewport);
      await page.goto(pageUrl + '?clavier=oui');
      const pupil = new Pupil(page);
      await pupil.await('title');
      // The teacher's menu: a screen with keys.
      await pupil.type(' ');
      await pupil.await('splash');
      await pupil.type(' ');
      await pupil.await('teacher');
      let l;
      for (let i = 0; i < 100; ++i) {
        l = await page.evaluate(() => {
          const c = document.getElementById('screen');
          const r = c.getBoundingClientRect();
          return { w: r.width, h: r.height, canvas: c.width, keys: !document.getElementById('keys').hidden,
                   rendering: getComputedStyle(c).imageRendering, space: OrbelineKeys.area() };
        });
        if (l.keys && (l.w < l.canvas) === !whole) break;
        await page.waitForTimeout(20);
      }
      const what = `${viewport.width}x${viewport.height}: ${JSON.stringify(l)}`;
      assert.ok(l.keys, `${what}: keys`);
      if (whole) {
        assert.ok(l.w >= l.canvas && Number.isInteger(l.w / l.canvas), `${what}: whole`);
        assert.notStrictEqual(l.rendering, 'auto', `${what}: sharp`);
      } else {
        assert.ok(l.w < l.canvas, `${what}: scaled down`);
        assert.strictEqual(l.rendering, 'auto', `${what}: smooth`);
        assert.ok(l.w <= l.space.w + 0.5 && l.h <= l.space.h + 0.5, `${what}: in its space`);
      }
    } finally {
      await context.close();
    }
  }
});
