// How long the page takes to read one code (zxing-cpp's reader on a picture
// of the panel's code, as a camera frame of 1280x720 would hold it), and the
// screenshot of the panel for the guide (docs/releve.png).
//   NODE_PATH=build/web/npm/node_modules node tests/web/qr_measure.js [docs/releve.png]
'use strict';

const { launch, openPage } = require('./support');
const { Pupil } = require('./pupil');
const { openPanel, appendRows, expectState } = require('./teacher');

(async () => {
  const browser = await launch();
  const a = await openPage(browser, { width: 1280, height: 800 });
  const b = await openPage(browser);
  await new Pupil(a.page).await('title');
  await new Pupil(b.page).await('title');
  // A tablet's morning: six pupils, twenty trials each.
  const rows = [];
  for (const name of ['ANA', 'BOB', 'CLEO', 'DAVID', 'EVA', 'FANNY'])
    for (let t = 1; t <= 20; ++t)
      rows.push(`2026-12-30T09:${String(t).padStart(2, '0')}:${String((t * 7) % 60).padStart(2, '0')};` +
                `S-${name};${name};CP;entrainement;${t};colonne;20;${1 + (t * 3) % 20};${1 + (t * 3) % 20};` +
                `oui;${8 + (t * 5) % 20},${(t * 37) % 100};${t % 4},${(t * 13) % 100};5;5;+01:00\n`);
  await appendRows(a.page, rows);
  const panel = await openPanel(a.page);
  await expectState(a.page, panel, /120 lignes gardées\./);
  await panel.locator('#relever').click();
  await panel.locator('#code svg').waitFor();
  const numero = await panel.locator('#code-numero').textContent();
  if (process.argv[2]) await a.page.screenshot({ path: process.argv[2] });
  const png = (await panel.locator('#code').screenshot()).toString('base64');
  const times = await b.page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    // The code as a quarter of a 1280x720 frame's height and more.
    const c = document.createElement('canvas');
    c.width = 1280;
    c.height = 720;
    const g = c.getContext('2d');
    g.fillStyle = '#888';
    g.fillRect(0, 0, 1280, 720);
    g.imageSmoothingEnabled = false;
    g.drawImage(img, 340, 60, 600, 600);
    const frame = g.getImageData(0, 0, 1280, 720);
    const out = [];
    let text = '';
    for (let i = 0; i < 21; ++i) {
      const t0 = performance.now();
      text = (await OrbelineQr.read(frame))[0] || '';
      out.push(performance.now() - t0);
    }
    return { first: out[0], rest: out.slice(1).sort((x, y) => x - y), text: text.slice(0, 30) };
  }, png);
  const median = times.rest[10];
  console.log(`${numero}; read: first ${times.first.toFixed(1)} ms (the reader's start included), ` +
              `then median ${median.toFixed(1)} ms, worst ${times.rest[19].toFixed(1)} ms ` +
              `over 20 (${times.text}…)`);
  await browser.close();
})();
