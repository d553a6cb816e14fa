// Plays one session in the page and saves a screenshot of every screen it
// shows, for a person to look at: build/web/screens/WIDTHxHEIGHT-NN-kind.png.
//   NODE_PATH=build/web/npm/node_modules node tests/web/tour.js [WIDTH HEIGHT]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { launch, openPage, buildDir, waitFor } = require('./support');
const { Pupil, readList } = require('./pupil');

async function main() {
  const width = Number(process.argv[2] || 1280);
  const height = Number(process.argv[3] || 800);
  const dir = path.join(buildDir, 'screens');
  fs.mkdirSync(dir, { recursive: true });
  const browser = await launch();
  const { page } = await openPage(browser, { width, height });
  const pupil = new Pupil(page);
  let n = 0;
  const shot = async (kind) => {
    await page.waitForTimeout(150);
    const file = path.join(dir, `${width}x${height}-${String(++n).padStart(2, '0')}-${kind}.png`);
    await page.screenshot({ path: file });
    console.log(file);
  };
  await pupil.await('title'); await shot('title');
  await pupil.type(' ');
  await pupil.await('splash'); await shot('splash');
  await pupil.type(' ');
  await pupil.await('teacher'); await shot('teacher');
  await pupil.type('5');
  await pupil.await('intro'); await shot('intro');
  await pupil.type(' ');
  await pupil.await('name');
  await pupil.type('léa');
  await shot('name');
  await pupil.press('Enter');
  await pupil.await('used before'); await pupil.type('oui'); await shot('used-before');
  await pupil.press('Enter');
  await pupil.await('control'); await pupil.type('12'); await shot('control');
  await pupil.press('Enter');
  await pupil.await('activity menu'); await shot('activity-menu');
  await pupil.type('1');
  for (let trial = 1; trial <= 20; ++trial) {
    let cue = null;
    await waitFor(page, 'a list', (s) => (cue = readList(s, 40)) !== null);
    if (trial === 1) await shot('list');
    await pupil.type(' ');
    await pupil.await('answer');
    await pupil.type(String(trial === 2 ? 1 : cue));
    if (trial === 1) await shot('answer');
    await pupil.press('Enter');
    if (trial <= 2) { await pupil.await(trial === 1 ? 'JUSTE' : 'FAUX'); await shot(trial === 1 ? 'right' : 'wrong'); }
  }
  await pupil.await('results'); await shot('results');
  await pupil.press('Enter');
  await pupil.await('next step'); await shot('next-step');
  await pupil.type('1');
  await pupil.await('activity menu');
  await pupil.type('2');
  for (let trial = 1; trial <= 10; ++trial) {
    let cue = null;
    await waitFor(page, 'a list', (s) => (cue = readList(s, 20)) !== null);
    if (trial === 1) await shot('training-list');
    await pupil.type(' ');
    await pupil.await('answer');
    await pupil.type(String(cue));
    if (trial === 1) await shot('training-answer');
    await pupil.press('Enter');
  }
  await pupil.await('continue'); await shot('continue');
  await pupil.type('NON');
  await pupil.press('Enter');
  await pupil.await('next step');
  await pupil.type('3');
  await page.waitForSelector('#ending:not([hidden])');
  await shot('end');
  await browser.close();
}

main().catch((e) => { console.error(e); process.exit(1); });
