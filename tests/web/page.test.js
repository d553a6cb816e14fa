// What the page says and does for the browser's user: French words when the
// browser refuses WebAssembly or JavaScript; the browser's own "leave this
// page?" while a pupil is signed in, none on the title; reload words with no
// F5 in them, and an installed app's own button to start again; the beep, with its audio suspended between beeps; no icon request over http; no serious or critical axe-core
// violation on the title, a list and the sign-in; the screen as text for a
// screen reader, without the title's line drawing.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { launch, openPage, openDevice, pageUrl, waitFor, recordFrames } = require('./support');
const { Pupil, kindOf, readList } = require('./pupil');
const { serve } = require('./serve');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const RELOAD = 'rechargez la page (bouton \u21bb du navigateur, ou Ctrl+R\u00a0; Cmd+R sur Mac)';

async function endingLine(page) {
  await page.waitForSelector('#ending:not([hidden])', { timeout: 10000 });
  return page.textContent('#ending');
}

test('a browser that refuses WebAssembly: what it refuses and what to do, in French', async () => {
  const refusals = {
    'no WebAssembly': () => { delete window.WebAssembly; },
    'code generation forbidden': () => {
      const refuse = () => Promise.reject(
          new WebAssembly.CompileError('Wasm code generation disallowed by embedder'));
      WebAssembly.instantiate = refuse;
      WebAssembly.instantiateStreaming = refuse;
    },
  };
  for (const [what, script] of Object.entries(refusals)) {
    const { page, context } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                               pageUrl, [script]);
    try {
      const line = await endingLine(page);
      assert.match(line, /ce navigateur refuse WebAssembly/, what);
      assert.match(line, /Ouvrez la page dans un autre navigateur/, what);
      assert.doesNotMatch(line, /Erreur interne|rechargez/, `${what}: reloading mends nothing`);
      assert.ok(await page.isVisible('#ending'), what);
    } finally {
      await context.close();
    }
  }
});

test('JavaScript off: a French notice instead of a black page', async () => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  try {
    const page = await context.newPage();
    await page.goto(pageUrl);
    const notice = page.locator('p.notice');
    assert.ok(await notice.isVisible());
    assert.match(await notice.textContent(), /n’exécute pas\s+JavaScript[\s\S]*Autorisez JavaScript/);
  } finally {
    await context.close();
  }
});

test('the error line after a fault says how to reload, with no F5', async () => {
  const { page, context } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    await page.evaluate(() => Module.onAbort('a fault'));
    const line = await endingLine(page);
    assert.strictEqual(line, `Erreur interne du programme. Pour recommencer, ${RELOAD}.`);
  } finally {
    await context.close();
  }
});

// The page as an installed app opens it: Chromium's app window (--app), which
// has none of the browser's buttons and tells the page so by its display
// mode, "standalone". No touch here, so that the display mode alone decides.
async function openInstalled() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-app-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.ORBELINE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-extensions', `--app=${pageUrl}`],
    viewport: { width: 1280, height: 800 },
  });
  const page = context.pages()[0] || await context.waitForEvent('page');
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // Opened again in the same app window, with the frames recorded.
  await context.addInitScript(recordFrames);
  await page.goto(pageUrl);
  const close = async () => {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { page, context, errors, close };
}

test('installed as an app: a whole session to FIN, then its own button starts again by a tap', async () => {
  const { page, context, errors, close } = await openInstalled();
  try {
    assert.deepStrictEqual(await page.evaluate(() => [matchMedia('(display-mode: standalone)').matches,
                                                      matchMedia('(pointer: coarse)').matches,
                                                      OrbelineKeys.shown()]),
                           [true, false, false], 'an app window, with no touch and no on-screen keys');
    const pupil = new Pupil(page);
    await pupil.startUpTo('1');
    await pupil.signInNew('lea', 'CP');
    await pupil.type('1');
    for (let trial = 1; trial <= 20; ++trial)
      assert.strictEqual((await pupil.answerTrial(40, true)).judgedRight, true, `trial ${trial}`);
    await pupil.await('results');
    assert.deepStrictEqual(await pupil.trainOneSetThenLeave(), Array(10).fill(true), 'the training trials');
    // The app has no ↻ button and no pull-to-refresh: the line names neither
    // the browser nor its keys, and the button is under it.
    await endingLine(page);
    // The line's words, without the button's below them.
    const line = await page.evaluate(() => document.getElementById('ending').firstChild.textContent);
    assert.match(line, /Séance terminée\. Pour recommencer, touchez le bouton Recommencer\.$/);
    assert.doesNotMatch(line, /navigateur|↻|Ctrl\+R|rechargez/);
    const again = page.getByRole('button', { name: 'Recommencer' });
    const box = await again.boundingBox();
    assert.ok(box && box.width >= 44 && box.height >= 44, `a finger's button ${JSON.stringify(box)}`);
    // A tablet's finger on it (the tablet's touch turned on only now, so the
    // line above came from the display mode alone).
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await Promise.all([
      page.waitForEvent('load'),
      cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] })
        .then(() => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] })),
    ]);
    await pupil.await('title');
    assert.strictEqual(kindOf(await pupil.screen()), 'title');
    assert.strictEqual(await page.evaluate(() => matchMedia('(display-mode: standalone)').matches), true,
                       'still the app window');
    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});

// Safari's on an iPad's home screen: navigator.standalone (which no other
// browser has, so it is put in the page before it starts).
function homeScreenSafari() {
  Object.defineProperty(Navigator.prototype, 'standalone', { get: () => true, configurable: true });
}

test('a fault in an installed app: the line names its own button, which starts again', async () => {
  const ways = [
    ['an app window', async () => openInstalled()],
    ['Safari from the home screen', async () => {
      const { page, context, errors } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                                         pageUrl, [homeScreenSafari]);
      return { page, errors, close: () => context.close() };
    }],
  ];
  for (const [way, open] of ways) {
    const { page, errors, close } = await open();
    try {
      await new Pupil(page).await('title');
      await page.evaluate(() => Module.onAbort('a fault'));
      await endingLine(page);
      const line = await page.evaluate(() => document.getElementById('ending').firstChild.textContent);
      assert.strictEqual(line, 'Erreur interne du programme. Pour recommencer, touchez le bouton Recommencer.',
                         way);
      await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Recommencer' }).click()]);
      await new Pupil(page).await('title');
      assert.deepStrictEqual(errors, [], way);
    } finally {
      await close();
    }
  }
});

// Every audio context the page makes, and the tones it starts.
function recordAudio() {
  const Real = window.AudioContext;
  window.__audio = [];
  window.__tones = 0;
  window.AudioContext = class extends Real {
    constructor(...args) { super(...args); window.__audio.push(this); }
    createOscillator() {
      const tone = super.createOscillator();
      const start = tone.start.bind(tone);
      tone.start = (...a) => { ++window.__tones; start(...a); };
      return tone;
    }
  };
}

test('the beep sounds, and its audio rests between beeps', async () => {
  const { page, context } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                             pageUrl, [recordAudio]);
  // The audio as it stands once `done` holds of it, or after 5 s.
  const audio = async (done) => {
    const until = Date.now() + 5000;
    for (;;) {
      const s = await page.evaluate(() => ({ made: window.__audio.length, tones: window.__tones,
                                            state: window.__audio.length ? window.__audio[0].state : null }));
      if (done(s) || Date.now() > until) return s;
      await page.waitForTimeout(20);
    }
  };
  const resting = (tones) => (s) => s.tones === tones && s.state === 'suspended';
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    assert.strictEqual((await audio(() => true)).made, 0, 'no sound before the user did something');
    await pupil.type(' ');
    // A running context costs an audio thread for as long as it runs.
    assert.deepStrictEqual(await audio(resting(0)), { made: 1, tones: 0, state: 'suspended' });
    await page.evaluate(() => Orbeline.beep());
    assert.deepStrictEqual(await audio((s) => s.state === 'running'),
                           { made: 1, tones: 1, state: 'running' }, 'the beep plays');
    assert.deepStrictEqual(await audio(resting(1)), { made: 1, tones: 1, state: 'suspended' });
    // Beeps in a row while it wakes: each of them sounds.
    await page.evaluate(() => { Orbeline.beep(); Orbeline.beep(); });
    assert.deepStrictEqual(await audio(resting(3)), { made: 1, tones: 3, state: 'suspended' });
  } finally {
    await context.close();
  }
});

// Closes the page as the browser's close button does; the types of the
// dialogs it raised (each dismissed: the page stays).
async function tryToLeave(page) {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.dismiss().catch(() => {}); });
  const closed = new Promise((resolve) => page.once('close', () => resolve(true)));
  await page.close({ runBeforeUnload: true });
  const gone = await Promise.race([closed, new Promise((r) => setTimeout(() => r(false), 1500))]);
  return { dialogs, closed: gone };
}

test('the leave question while a pupil is signed in, none on the title', async () => {
  // On the title, after a click (the browser asks only once the user did
  // something): the page closes with no question.
  let { page, context } = await openPage(browser, { width: 1400, height: 900 });
  try {
    await new Pupil(page).await('title');
    await page.mouse.click(3, 3);
    const left = await tryToLeave(page);
    assert.deepStrictEqual(left, { dialogs: [], closed: true }, 'on the title');
  } finally {
    await context.close();
  }
  ({ page, context } = await openPage(browser, { width: 1400, height: 900 }));
  try {
    const pupil = new Pupil(page);
    await pupil.startUpTo('1');
    await pupil.signInNew('lea', 'CP');
    const stay = await tryToLeave(page);
    assert.deepStrictEqual(stay, { dialogs: ['beforeunload'], closed: false }, 'signed in');
    assert.strictEqual(await page.evaluate(() => OrbelinePage.signedIn()), true);
  } finally {
    await context.close();
  }
});

test('over http the page asks for no icon, only for what makes it installable', async () => {
  const server = await serve();
  try {
    const { page, context, errors } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                                       server.url);
    try {
      await new Pupil(page).await('title');
      await page.waitForFunction(() => navigator.serviceWorker.ready.then(() => true));
      await page.waitForTimeout(1000);
      assert.ok(!server.paths.includes('/favicon.ico'), server.paths.join(' '));
      const asked = [...new Set(server.paths)].sort();
      assert.deepStrictEqual(asked, ['/orbeline-192.png', '/orbeline-512.png', '/orbeline-sw.js',
                                     '/orbeline.html', '/orbeline.webmanifest']);
      // Installable: the browser finds the manifest and has no objection.
      const client = await context.newCDPSession(page);
      const manifest = await client.send('Page.getAppManifest');
      assert.deepStrictEqual(manifest.errors, []);
      // (The test's browser context is a private one, which only it objects to.)
      const installable = await client.send('Page.getInstallabilityErrors');
      assert.deepStrictEqual(installable.installabilityErrors.filter((e) => e.errorId !== 'in-incognito'),
                             []);
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  } finally {
    await server.close();
  }
});

const AXE = path.join(process.env.NODE_PATH.split(path.delimiter)[0], 'axe-core', 'axe.min.js');

// axe-core's serious and critical findings on the page as it is, those it
// could not decide included (a focusable element under aria-hidden is one).
async function axeFindings(page) {
  await page.addScriptTag({ content: fs.readFileSync(AXE, 'utf8') });
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.concat(result.incomplete).filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The names and values a screen reader is given, from the browser's
// accessibility tree.
async function spoken(page) {
  const client = await page.context().newCDPSession(page);
  const { nodes } = await client.send('Accessibility.getFullAXTree');
  const texts = [];
  for (const n of nodes) {
    if (n.ignored) continue;
    for (const v of [n.name, n.value, n.description]) if (v && v.value) texts.push(String(v.value));
  }
  await client.detach();
  return texts.join('\n');
}

test('accessibility: no serious or critical finding on the title, a list and the sign-in; the screen as text', async () => {
  for (const keys of [false, true]) {
    const { page, context } = keys
        ? await openDevice(browser, { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true })
        : await openPage(browser);
    const where = keys ? 'with the on-screen keys' : 'without keys';
    try {
      const pupil = new Pupil(page);
      await pupil.await('title');
      assert.deepStrictEqual(await axeFindings(page), [], `the title, ${where}`);
      const words = await spoken(page);
      const region = await page.getByRole('region', { name: "Texte de l'écran" }).textContent();
      assert.match(region, /Pressez une touche pour continuer/, `the text copy by its role and name, ${where}`);
      assert.match(words, /Pressez une touche pour continuer/, `the title as text, ${where}`);
      assert.doesNotMatch(words, /[\u2500-\u259f]/, `no line drawing spoken, ${where}`);
      assert.match(words, /ORBELINE, entraînement à la lecture rapide/, 'the heading');
      await pupil.startUpToName('1');
      assert.deepStrictEqual(await axeFindings(page), [], `the sign-in, ${where}`);
      assert.match(await spoken(page), /TON NOM:/, 'the sign-in as text');
      await page.keyboard.type('lea');
      await page.keyboard.press('Enter');
      await pupil.await('used before');
      await page.keyboard.type('non');
      await page.keyboard.press('Enter');
      await pupil.await('class');
      await page.keyboard.type('CP');
      await page.keyboard.press('Enter');
      await pupil.await('activity menu');
      await page.keyboard.type('1');
      await waitFor(page, 'a complete list of 40', (s) => readList(s, 40) !== null);
      assert.deepStrictEqual(await axeFindings(page), [], `a list, ${where}`);
    } finally {
      await context.close();
    }
  }
});
