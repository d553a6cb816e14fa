// Draws the page's app icons, web/orbeline-192.png and web/orbeline-512.png,
// from packaging/orbeline.svg with headless Chromium (the browser tests'
// driver). Committed, so that building needs neither; run again after a
// change of the drawing:
//   NODE_PATH=build/web/npm/node_modules node web/make-icons.js
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

(async () => {
  const svg = fs.readFileSync(path.join(__dirname, '..', 'packaging', 'orbeline.svg'), 'utf8');
  const browser = await chromium.launch({ executablePath: process.env.ORBELINE_CHROMIUM || '/usr/bin/chromium',
                                          args: ['--disable-gpu'] });
  for (const size of [192, 512]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    // A black tile as on the screen, the drawing in its middle four fifths
    // (the part a launcher's mask keeps).
    await page.setContent(`<body style="margin:0;background:#000">
      <img style="position:absolute;left:10%;top:10%;width:80%;height:80%"
           src="data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}"></body>`);
    await page.waitForLoadState('load');
    const file = path.join(__dirname, `orbeline-${size}.png`);
    await page.screenshot({ path: file });
    console.log(file);
    await page.close();
  }
  await browser.close();
})();
