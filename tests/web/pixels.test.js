// The canvas shows what the pixel screen draws: the splash's pixels in the
// page equal pixels::render of the same screen (so its 40 columns fill the
// width), magnified by a whole number and centred in the window.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, openPage } = require('./support');
const { Pupil } = require('./pupil');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

function expectedSplash(size) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-')), 'splash.rgba');
  const [width, height] = execFileSync(process.env.ORBELINE_SPLASH_PIXELS, [size, file],
                                       { encoding: 'utf8' }).trim().split(' ').map(Number);
  return { width, height, data: fs.readFileSync(file) };
}

for (const viewport of [{ width: 1280, height: 800 }, { width: 1920, height: 1080 },
                        { width: 800, height: 600 }]) {
  test(`the splash's pixels at ${viewport.width}x${viewport.height}`, async () => {
    const { page, context } = await openPage(browser, viewport);
    try {
      const pupil = new Pupil(page);
      await pupil.await('title');
      await pupil.type(' ');
      await pupil.await('splash');
      const shown = await page.evaluate(() => {
        const c = document.getElementById('screen');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const box = c.getBoundingClientRect();
        // As base64: a few megabytes pass quickly that way.
        let binary = '';
        for (let i = 0; i < data.length; i += 0x8000)
          binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return { width: c.width, height: c.height, data: btoa(binary),
                 box: { x: box.x, y: box.y, width: box.width, height: box.height } };
      });
      shown.data = Buffer.from(shown.data, 'base64');
      const want = expectedSplash(shown.width >= 1280 ? 'large' : 'small');
      assert.strictEqual(shown.width, want.width);
      assert.strictEqual(shown.height, want.height);
      let differing = 0;
      for (let i = 0; i < want.data.length; i += 4)
        if (want.data[i] !== shown.data[i] || want.data[i + 1] !== shown.data[i + 1] ||
            want.data[i + 2] !== shown.data[i + 2]) ++differing;
      assert.strictEqual(differing, 0, 'pixels that differ from the pixel screen');
      // Whole-number magnification, centred.
      const k = shown.box.width / shown.width;
      assert.strictEqual(k, Math.round(k));
      assert.strictEqual(shown.box.height, shown.height * k);
      assert.ok(Math.abs(shown.box.x - (viewport.width - shown.box.width) / 2) <= 1);
      assert.ok(Math.abs(shown.box.y - (viewport.height - shown.box.height) / 2) <= 1);
    } finally {
      await context.close();
    }
  });
}
