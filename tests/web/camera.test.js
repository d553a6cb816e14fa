// The camera's path itself: Chromium's fake camera plays a video of the codes
// another page drew (one a second, looping), and the panel of the receiving
// page reads them from its frames until the device is complete, and reads on
// without hiding what the device gave; a camera the browser refuses is said
// in French.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, openPage, openWithCamera } = require('./support');
const { Pupil } = require('./pupil');
const { openPanel, until, expectState, exportText, appendRows } = require('./teacher');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-camera-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

const W = 640, H = 480;
function row(name, trial) {
  return `2026-12-30T10:${String(trial).padStart(2, '0')}:${String((trial * 17) % 60).padStart(2, '0')};` +
         `S-${name};${name};CE1;entrainement;${trial};colonne;20;${1 + (trial * 7) % 19};` +
         `${1 + (trial * 7) % 19};oui;${6 + (trial * 11) % 23},${(trial * 41) % 100};` +
         `${trial % 3},${(trial * 29) % 100};6;6;+01:00\n`;
}
// The sender's codes as grey frames of W x H (each code as large as fits).
async function frames(page, panel) {
  await panel.locator('#relever').click();
  await panel.locator('#code svg').waitFor();
  const codes = await page.evaluate(() => OrbelineReleve.codes());
  return page.evaluate(async ({ codes, W, H }) => {
    const out = [];
    for (const code of codes) {
      const svg = (await OrbelineQr.draw(code)).svg.replace('<svg ', `<svg width="${H}" height="${H}" `);
      const img = new Image();
      img.src = 'data:image/svg+xml;base64,' + btoa(svg);
      await img.decode();
      const c = document.createElement('canvas');
      c.width = W;
      c.height = H;
      const g = c.getContext('2d');
      g.fillStyle = '#fff';
      g.fillRect(0, 0, W, H);
      g.drawImage(img, (W - H) / 2, 0, H, H);
      const rgba = g.getImageData(0, 0, W, H).data;
      const grey = new Array(W * H);
      for (let i = 0; i < W * H; ++i) grey[i] = rgba[4 * i];
      out.push(grey);
    }
    return out;
  }, { codes, W, H });
}
// A YUV4MPEG2 file of the frames, one a second: what Chromium's fake camera plays.
function y4m(greys) {
  const parts = [Buffer.from(`YUV4MPEG2 W${W} H${H} F1:1 Ip A1:1 C420jpeg\n`)];
  const chroma = Buffer.alloc(W * H / 2, 128);
  for (const grey of greys) parts.push(Buffer.from('FRAME\n'), Buffer.from(grey), chroma);
  const file = path.join(dir, 'codes.y4m');
  fs.writeFileSync(file, Buffer.concat(parts));
  return file;
}

// A sending page with three pupils' rows, its codes in the video of a
// receiving browser's fake camera, and that browser's panel reading them
// (each decoding's texts noted in window.__texts).
async function cameraOn() {
  const sender = await launch();
  const a = await openPage(sender);
  await new Pupil(a.page).await('title');
  const rows = [];
  for (const name of ['ANA', 'BOB', 'CLEO']) for (let t = 1; t <= 20; ++t) rows.push(row(name, t));
  await appendRows(a.page, rows);
  const panel = await openPanel(a.page);
  await expectState(a.page, panel, /60 lignes gardées\./);
  const file = y4m(await frames(a.page, panel));
  const { browser: receiver, page, errors } = await openWithCamera(file);
  await new Pupil(page).await('title');
  const b = await openPanel(page);
  await page.evaluate(() => {
    window.__texts = [];
    const read = OrbelineQr.read;
    OrbelineQr.read = (image) => read(image).then((texts) => {
      window.__texts.push(texts[0] || '');
      return texts;
    });
  });
  await b.locator('#lire').click();
  return { sender, receiver, page, b, errors };
}
const COMPLETE = /codes sont lus, 60 lignes de 3 élèves ; 60 nouvelle/;

test('the camera reads another page\'s codes from its frames, and the rows are added', async () => {
  let on = null;
  try {
    on = await cameraOn();
    const { page, b, errors } = on;
    await until(page, 'the device complete', async () =>
      COMPLETE.test(await b.locator('#lecture').textContent()), 60000);
    await expectState(page, b, /60 lignes gardées\./);
    await b.locator('#camera-fermer').click();
    const got = (await exportText(page, b)).split('\n').slice(1, -1).map((l) => l.split(';')[2]);
    assert.strictEqual(got.length, 60);
    assert.deepStrictEqual([...new Set(got)].sort(), ['ANA', 'BOB', 'CLEO']);
    assert.deepStrictEqual(errors, []);
  } finally {
    if (on) await Promise.all([on.sender.close(), on.receiver.close()]);
  }
});

// The sending panel turns its codes by itself, so the camera goes on reading
// them after the last one: what the device gave stays under the camera.
test('once the device is complete, its codes read again leave what it gave under the camera', async () => {
  let on = null;
  try {
    on = await cameraOn();
    const { page, b, errors } = on;
    await until(page, 'the device complete', async () =>
      COMPLETE.test(await b.locator('#lecture').textContent()), 60000);
    const at = await page.evaluate(() => window.__texts.length);
    const completing = await page.evaluate((n) => window.__texts[n - 1], at);
    // Another code read since, and taken (a decoding after it began).
    await until(page, 'another code read after the last', async () =>
      page.evaluate(({ at, completing }) => {
        const t = window.__texts;
        for (let j = at; j + 1 < t.length; ++j) if (t[j] && t[j] !== completing) return true;
        return false;
      }, { at, completing }), 30000);
    assert.match(await b.locator('#lecture').textContent(), COMPLETE);
    assert.match(await b.locator('#message').textContent(), /déjà lu, cet appareil est complet\.$/);
    await expectState(page, b, /60 lignes gardées\./);
    assert.deepStrictEqual(errors, []);
  } finally {
    if (on) await Promise.all([on.sender.close(), on.receiver.close()]);
  }
});

test('a camera the browser refuses is said, in French', async () => {
  const browser = await launch();
  try {
    const d = await openPage(browser);
    await new Pupil(d.page).await('title');
    const panel = await openPanel(d.page);
    await panel.locator('#lire').click();
    await until(d.page, 'the refusal', async () =>
      /^(La caméra est refusée|Aucune caméra)/.test(await panel.locator('#message').textContent()));
    assert.strictEqual(await panel.locator('#camera').isHidden(), true);
  } finally {
    await browser.close();
  }
});
