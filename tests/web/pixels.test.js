// The canvas shows what the pixel screen draws: the splash's pixels in the
// page equal pixels::render of the same screen (so its 40 columns fill the
// width), magnified by a whole number and centred in the window; a blink of
// the cursor changes its underline alone, on and off.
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

for (const [viewport, ratio] of [[{ width: 1280, height: 800 }, 1], [{ width: 1920, height: 1080 }, 1],
                                 [{ width: 800, height: 600 }, 1], [{ width: 1280, height: 800 }, 1.25],
                                 [{ width: 1440, height: 900 }, 2], [{ width: 1366, height: 768 }, 1]]) {
  test(`the splash's pixels at ${viewport.width}x${viewport.height}, ${ratio} device pixels a pixel`, async () => {
    const { page, context } = await openPage(browser, viewport, ratio);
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
      const want = expectedSplash({ 640: 'small', 800: '10x20', 960: 'medium', 1120: '14x28',
                                    1280: 'large' }[shown.width]);
      assert.strictEqual(shown.width, want.width);
      assert.strictEqual(shown.height, want.height);
      let differing = 0;
      for (let i = 0; i < want.data.length; i += 4)
        if (want.data[i] !== shown.data[i] || want.data[i + 1] !== shown.data[i + 1] ||
            want.data[i + 2] !== shown.data[i + 2]) ++differing;
      assert.strictEqual(differing, 0, 'pixels that differ from the pixel screen');
      // Whole-number magnification in device pixels, centred.
      const k = shown.box.width * ratio / shown.width;
      assert.ok(Math.abs(k - Math.round(k)) < 1e-6 && k >= 1, `magnified ${k} times`);
      assert.ok(Math.abs(shown.box.height * ratio - shown.height * Math.round(k)) < 1e-6);
      assert.ok(Math.abs(shown.box.x - (viewport.width - shown.box.width) / 2) <= 1);
      assert.ok(Math.abs(shown.box.y - (viewport.height - shown.box.height) / 2) <= 1);
    } finally {
      await context.close();
    }
  });
}

test('a blink turns the cursor\'s underline on and off, and nothing else', async () => {
  const { page, context } = await openPage(browser, { width: 1280, height: 800 });
  try {
    const pupil = new Pupil(page);
    await pupil.startUpToName('5');
    const column = () => Number(document.getElementById('screen-text').dataset.cursorColumn);
    const before = await page.evaluate(column);
    await pupil.type('lo');
    await page.waitForFunction(`(${column})() === ${before + 2}`);
    await page.evaluate(() => {
      const c = document.getElementById('screen');
      const copy = document.getElementById('screen-text');
      const ch = c.height / 25, cw = c.width / Number(copy.dataset.width), lines = ch / 8;
      const x0 = (Number(copy.dataset.cursorColumn) - 1) * cw;
      const y0 = Number(copy.dataset.cursorRow) * ch - lines;
      const first = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      // Each look: the pixels outside the underline that changed since the
      // first look, and the colours inside it.
      window.__look = () => {
        const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let elsewhere = 0;
        const colours = new Set();
        for (let y = 0; y < c.height; ++y) {
          for (let x = 0; x < c.width; ++x) {
            const i = (y * c.width + x) * 4;
            const same = now[i] === first[i] && now[i + 1] === first[i + 1] && now[i + 2] === first[i + 2];
            if (x >= x0 && x < x0 + cw && y >= y0 && y < y0 + lines) colours.add(`${now[i]},${now[i + 1]},${now[i + 2]}`);
            else if (!same) ++elsewhere;
          }
        }
        return { elsewhere, colours: [...colours] };
      };
      // The glyph left of the cursor is in the typed text's colour.
      const px = c.getContext('2d').getImageData(x0 - cw, y0 - ch, cw, ch).data;
      const lit = new Set();
      for (let i = 0; i < px.length; i += 4) lit.add(`${px[i]},${px[i + 1]},${px[i + 2]}`);
      window.__textColours = [...lit];
    });
    const seen = new Set();
    for (let i = 0; i < 14 && seen.size < 2; ++i) {
      const look = await page.evaluate(() => window.__look());
      assert.strictEqual(look.elsewhere, 0, 'pixels outside the underline changed');
      assert.strictEqual(look.colours.length, 1, `the underline is one colour: ${look.colours}`);
      seen.add(look.colours[0]);
      await page.waitForTimeout(70 + 13 * i);
    }
    assert.strictEqual(seen.size, 2, 'the underline shows and goes');
    const [on] = [...seen].filter((c) => c !== '0,0,0');
    assert.ok(on !== undefined, `one phase is the black of the blank: ${[...seen]}`);
    const textColours = await page.evaluate(() => window.__textColours);
    assert.ok(textColours.includes(on), `the underline in the text's colour ${textColours}: ${on}`);
  } finally {
    await context.close();
  }
});
