// What the browser tests share: Debian's chromium, headless, driven by
// playwright-core; the page opened from disk; the page's text copy of the
// screen read back, with every frame it showed.
'use strict';

const path = require('node:path');
const { chromium } = require('playwright-core');

const buildDir = process.env.ORBELINE_WEB_BUILD ||
    path.resolve(__dirname, '..', '..', 'build', 'web');
const pagePath = path.join(buildDir, 'orbeline.html');
const pageUrl = 'file://' + pagePath;

// `extraArgs`: more of the browser's arguments (tests/web/serve.js).
async function launch(extraArgs = []) {
  if (!require('node:fs').existsSync(pagePath))
    throw new Error(`${pagePath} is missing: build the page first (make web)`);
  return chromium.launch({
    executablePath: process.env.ORBELINE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // No GPU on a CI machine; the canvas is drawn by the CPU either way.
    args: ['--disable-gpu', '--no-first-run', '--disable-extensions', ...extraArgs],
  });
}

// Every text copy the page showed, in order, recorded as it changed: a
// screen that stays 0.8 s cannot be missed by a slow reader.
function recordFrames() {
  if (window.top !== window) return;  // the program's page, not a frame in it
  window.__frames = [];
  const start = () => {
    const copy = document.getElementById('screen-text');
    const note = () => window.__frames.push({
      text: copy.textContent,
      width: Number(copy.dataset.width),
      row: Number(copy.dataset.cursorRow),
      column: Number(copy.dataset.cursorColumn),
      visible: copy.dataset.cursorVisible === 'true',
      at: performance.now(),
    });
    new MutationObserver(note).observe(copy, { childList: true, characterData: true,
                                               subtree: true, attributes: true });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
}

// A page of the program, with the requests it made other than its own file.
async function openPage(browser, viewport = { width: 1280, height: 800 }, deviceScaleFactor = 1) {
  const context = await browser.newContext({ viewport, deviceScaleFactor });
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => { if (r.url() !== pageUrl) requests.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(recordFrames);
  await page.goto(pageUrl);
  return { page, context, requests, errors };
}

// The screen as the text copy gives it.
async function screen(page) {
  return page.evaluate(() => {
    const copy = document.getElementById('screen-text');
    return {
      rows: copy.textContent.split('\n'),
      width: Number(copy.dataset.width),
      row: Number(copy.dataset.cursorRow),
      column: Number(copy.dataset.cursorColumn),
      visible: copy.dataset.cursorVisible === 'true',
    };
  });
}

function trimEnd(s) { return s.replace(/ +$/, ''); }

function dump(s) {
  return `(${s.width} columns, cursor ${s.row},${s.column} ${s.visible ? 'shown' : 'hidden'})\n` +
      s.rows.map((r, i) => String(i + 1).padStart(3) + '|' + trimEnd(r)).join('\n');
}

// Waits until `test(screen)` holds; fails with the screen shown.
async function waitFor(page, what, test, limitMs = 30000) {
  const until = Date.now() + limitMs;
  let s;
  for (;;) {
    s = await screen(page);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`waited in vain for ${what}; the page shows:\n${dump(s)}`);
    await page.waitForTimeout(5);
  }
}

// Frames recorded since index `from`.
async function framesSince(page, from) {
  return page.evaluate((n) => window.__frames.slice(n), from);
}
async function frameCount(page) {
  return page.evaluate(() => window.__frames.length);
}

module.exports = { buildDir, pagePath, pageUrl, launch, openPage, screen, waitFor, dump,
                   trimEnd, framesSince, frameCount, recordFrames };

// A page of the program in a browser context made with `options` (a touch
// device, a page served over http), from `url`.
async function openDevice(browser, options, url = pageUrl, initScripts = []) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => { if (r.url() !== url) requests.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(recordFrames);
  for (const script of initScripts) await page.addInitScript(script);
  await page.goto(url);
  return { page, context, requests, errors };
}
module.exports.openDevice = openDevice;

// Debian's Firefox ESR driven over WebDriver BiDi by puppeteer-core, for the
// tests that run the page there too; `firefoxMissing` says why they are
// skipped where it is not installed.
const FIREFOX = process.env.ORBELINE_FIREFOX || '/usr/bin/firefox-esr';
const firefoxMissing = require('node:fs').existsSync(FIREFOX) ? false
    : `${FIREFOX} is missing (Debian's firefox-esr; scripts/install-deps installs it)`;
async function launchFirefox() {
  if (!require('node:fs').existsSync(pagePath))
    throw new Error(`${pagePath} is missing: build the page first (make web)`);
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true,
    // A profile of its own in the temporary folder, no first-run pages.
    extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false },
  });
}
module.exports.firefoxMissing = firefoxMissing;
module.exports.launchFirefox = launchFirefox;

// A browser whose camera plays `file` (a .y4m video, Chromium's fake camera),
// and the program's page in it at a laptop's size, the camera allowed and the
// page's errors kept.
async function openWithCamera(file) {
  const browser = await launch(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
                                `--use-file-for-fake-video-capture=${file}`]);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(['camera']);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(pageUrl);
  return { browser, page, errors };
}
module.exports.openWithCamera = openWithCamera;
