// The page by touch alone, on the devices of a class (an iPad and a 10-inch
// tablet both ways, a phone, a 65-inch whiteboard): only the keys a screen
// awaits show, and the screen is as large as a whole number allows; a robot
// pupil that only taps goes from the title to FIN and starts again, with a
// double tap on every "press a key" screen (counted once), taps on the
// margins (the space bar, as the screen) and during every verdict (no list
// ends before the pupil's own tap); a turn of the device during a list lays
// it out again at once; a hundred taps, a pinch and a swipe neither scroll
// nor zoom; every on-screen key gives the screen its physical key gives; a
// tablet without a keyboard never loses its keys; a phone on its side asks
// to be turned upright while the list stands still.
//   ORBELINE_SCREENSHOTS=DIR also saves each layout's picture there;
//   ORBELINE_MEASURES=FILE appends the sizes the README's table gives.
'use strict';

const test = require('node:test');
const { describe } = test;
const assert = require('node:assert');
const path = require('node:path');
const { launch, openDevice, openPage, waitFor, dump, screen, framesSince, frameCount } = require('./support');
const { Pupil, kindOf, readList, row } = require('./pupil');
const { TouchPupil, touchDevice, countKeyDowns } = require('./touch_pupil');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

// The screen's and the keys' boxes, and the window's.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (el) => { const r = el.getBoundingClientRect();
                          return { x: r.x, y: r.y, w: r.width, h: r.height }; };
    const keys = document.getElementById('keys');
    return { screen: box(document.getElementById('screen')), keys: keys.hidden ? null : box(keys),
             key: keys.hidden || !keys.querySelector('button') ? null : box(keys.querySelector('button')),
             canvas: [document.getElementById('screen').width, document.getElementById('screen').height],
             width: innerWidth, height: innerHeight, ratio: devicePixelRatio };
  });
}

const inside = (b, l) => b.x >= -0.01 && b.y >= -0.01 && b.x + b.w <= l.width + 0.01 &&
                         b.y + b.h <= l.height + 0.01;
const apart = (a, b) => a.x + a.w <= b.x + 0.01 || b.x + b.w <= a.x + 0.01 ||
                        a.y + a.h <= b.y + 0.01 || b.y + b.h <= a.y + 0.01;

// Both in the window, side by side without overlap; the keys under the
// screen when upright; the picture at a whole number of device pixels per
// pixel of the canvas where `whole`; keys at least 44 CSS pixels high, and
// as wide where the window has room for a row of ten of them.
function checkLayout(l, what, whole = true) {
  assert.ok(l.keys, `${what}: the keys show`);
  assert.ok(inside(l.screen, l), `${what}: the screen is in the window ${JSON.stringify(l)}`);
  assert.ok(inside(l.keys, l), `${what}: the keys are in the window ${JSON.stringify(l)}`);
  assert.ok(apart(l.screen, l.keys), `${what}: the keys do not cover the screen ${JSON.stringify(l)}`);
  if (l.height > l.width && l.keys.x < l.screen.x + l.screen.w)
    assert.ok(l.keys.y >= l.screen.y + l.screen.h - 0.01, `${what}: upright, the keys are under it`);
  if (whole) assert.ok(wholeNumber(l), `${what}: magnified by ${(l.screen.w * l.ratio) / l.canvas[0]}`);
  assert.ok(l.key.h >= 44, `${what}: keys ${l.key.w}x${l.key.h} CSS pixels`);
  if (l.width >= 10 * 48) assert.ok(l.key.w >= 44, `${what}: keys ${l.key.w} CSS pixels wide`);
}

// A whole number of device pixels per pixel of the canvas, to within the
// browser's layout unit (1/64 of a CSS pixel: a third of one is no whole
// number of them).
function wholeNumber(l) {
  const m = Math.round((l.screen.w * l.ratio) / l.canvas[0]);
  return m >= 1 && Math.abs(l.screen.w * l.ratio - m * l.canvas[0]) <= l.ratio / 64 + 1e-6;
}

async function noScrollNoZoom(page, what) {
  const v = await page.evaluate(() => ({
    x: scrollX, y: scrollY, top: document.scrollingElement.scrollTop,
    scale: visualViewport.scale, offset: [visualViewport.offsetLeft, visualViewport.offsetTop],
    selected: String(getSelection()),
  }));
  assert.deepStrictEqual(v, { x: 0, y: 0, top: 0, scale: 1, offset: [0, 0], selected: '' }, what);
}

async function shot(page, name) {
  if (!process.env.ORBELINE_SCREENSHOTS) return;
  await page.waitForTimeout(200);
  await page.screenshot({ path: path.join(process.env.ORBELINE_SCREENSHOTS, name + '.png') });
}

// The layout holds once the program has fitted its picture to the new space
// (the next frame it draws).
async function settled(page, what, check) {
  let last;
  for (let i = 0; i < 100; ++i) {
    last = await boxes(page);
    try { check(last, what); return last; } catch (e) { if (i === 99) throw e; }
    await page.waitForTimeout(20);
  }
  return last;
}
const settledLayout = (page, what, whole = true) => settled(page, what, (l) => checkLayout(l, what, whole));
// No keys (a list, a "press a key" screen): the screen alone, as large as a
// whole number allows in the whole window.
const settledAlone = (page, what) => settled(page, what, (l) => {
  assert.strictEqual(l.keys, null, `${what}: no keys`);
  assert.ok(inside(l.screen, l) && wholeNumber(l), `${what}: ${JSON.stringify(l)}`);
});

// The measures the README's table gives, written where ORBELINE_MEASURES
// names a file (one JSON line a screen and device).
function measure(device, where, l) {
  const share = (l.screen.w * l.screen.h) / (l.width * l.height);
  const m = {
    device, where, window: `${l.width}x${l.height}@${l.ratio}`, share: +share.toFixed(3),
    widthShare: +(l.screen.w / l.width).toFixed(3), scale: +((l.screen.w * l.ratio) / 640).toFixed(3),
    key: l.keys ? [+l.key.w.toFixed(1), +l.key.h.toFixed(1)] : null,
    rowCss: l.screen.h / 25,
  };
  if (process.env.ORBELINE_MEASURES)
    require('node:fs').appendFileSync(process.env.ORBELINE_MEASURES, JSON.stringify(m) + '\n');
  return m;
}

// Two taps 120 ms apart, as a child's double tap: each touch carries the
// time the finger made it, as a touchscreen stamps it, so that a machine
// slow to hand them on does not set them further apart. With `busyMs`, the
// page is kept busy that long after the first, as a slow tablet drawing
// is: the second reaches it late, and is still the same gesture.
async function doubleTap(pupil, busyMs = 0) {
  await pupil.oneGesture();
  const r = await pupil.page.locator('#screen').boundingBox();
  const at = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  const cdp = await pupil.page.context().newCDPSession(pupil.page);
  pupil.taps += 2;
  const first = Date.now() / 1000;
  let busy = null;
  for (const t of [first, first + 0.12]) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at], timestamp: t });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [], timestamp: t + 0.04 });
    if (busyMs && !busy) {
      busy = pupil.page.evaluate((ms) => { for (const until = performance.now() + ms; performance.now() < until;); }, busyMs);
      await new Promise((done) => setTimeout(done, 20));
    }
  }
  await busy;
  await cdp.detach();
}
// A double tap on a "press a key" screen leaves it for `next`, and only
// that far: the screen after stays.
async function doubleTapTo(pupil, kind, next, busyMs = 0) {
  await pupil.await(kind);
  await doubleTap(pupil, busyMs);
  await pupil.await(next);
  await pupil.page.waitForTimeout(600);
  assert.strictEqual(kindOf(await screen(pupil.page)), next, `a double tap on the ${kind} went past the ${next}`);
}

// The devices of a class: [name, width, height, device pixel ratio, phone].
const DEVICES = [
  ['ipad-paysage', 1080, 810, 2],
  ['ipad-portrait', 810, 1080, 2],
  ['tablette10-paysage', 1280, 800, 1.5],
  ['tablette10-portrait', 800, 1280, 1.5],
  ['telephone', 390, 844, 3],
  ['tableau-65', 1920, 1080, 1],
];

// One trial by taps, the list held at least `holdMs` before the pupil's
// tap (a tap typed ahead must not have ended it), taps on the screen and
// the margin during the verdict. Returns the verdict and how long the list
// showed before the answer screen.
async function heldTrial(pupil, size, holdMs, byMargin, atAnswer) {
  let cue = null;
  await waitFor(pupil.page, `a complete list of ${size}`, (s) => (cue = readList(s, size)) !== null);
  const listFrom = await frameCount(pupil.page);
  await pupil.page.waitForTimeout(holdMs);
  const still = await screen(pupil.page);
  assert.strictEqual(readList(still, size), cue, `the list still shows ${holdMs} ms on\n${dump(still)}`);
  if (!(byMargin && await pupil.tapMargin())) await pupil.tapScreen();
  await pupil.await('answer');
  const frames = await framesSince(pupil.page, listFrom - 1);
  const shown = frames.find((f) => readList({ rows: f.text.split('\n') }, size) === cue);
  const answered = frames.find((f) => kindOf({ rows: f.text.split('\n'), width: f.width, row: f.row }) === 'answer');
  if (atAnswer) await atAnswer();
  const from = await frameCount(pupil.page);
  await pupil.type(String(cue));
  await pupil.press('Enter');
  let verdict = null;
  for (const until = Date.now() + 30000; verdict === null;) {
    for (const f of await framesSince(pupil.page, from)) {
      const k = kindOf({ rows: f.text.split('\n'), width: f.width, row: f.row });
      if (k === 'JUSTE' || k === 'FAUX') { verdict = k === 'JUSTE'; break; }
    }
    if (verdict === null) {
      if (Date.now() > until) throw new Error('no verdict after the answer');
      await pupil.page.waitForTimeout(5);
    }
  }
  // A child taps during the verdict, on the screen and beside it.
  await pupil.tapScreen();
  await pupil.tapMargin();
  return { right: verdict, listMs: answered.at - (shown ? shown.at : answered.at) };
}

describe('by touch alone, at each device of a class', { concurrency: 2 }, () => {
  for (const [name, width, height, ratio] of DEVICES) {
    test(`${name} (${width}x${height} at ${ratio}): title to FIN, double taps, taps on the margins and during every verdict`, async () => {
      const options = touchDevice(width, height, ratio);
      if (name.startsWith('tableau')) options.isMobile = false;
      const { page, context, errors } = await openDevice(browser, options, undefined, [countKeyDowns]);
      try {
        const pupil = new TouchPupil(page);
        await pupil.await('title');
        const title = await settledAlone(page, `${name}, the title`);
        measure(name, 'titre', title);
        await shot(page, `${name}-titre`);
        // A double tap on every "press a key" screen counts once.
        await doubleTapTo(pupil, 'title', 'splash', 600);
        await doubleTapTo(pupil, 'splash', 'teacher');
        const teacher = await settledLayout(page, `${name}, the teacher's menu`);
        measure(name, 'menu', teacher);
        await pupil.type('1');
        await doubleTapTo(pupil, 'intro', 'name');
        const named = await settledLayout(page, `${name}, the name`);
        measure(name, 'nom', named);
        await shot(page, `${name}-nom`);
        await pupil.type('lea');
        await pupil.press('Enter');
        await pupil.await('used before');
        await pupil.type('non');
        await pupil.press('Enter');
        await pupil.await('class');
        await pupil.type('CP');
        await pupil.press('Enter');
        await pupil.await('activity menu');
        await pupil.type('1');
        const lists = [];
        for (let trial = 1; trial <= 20; ++trial) {
          if (trial === 1) {
            await waitFor(page, 'a complete list of 40', (s) => readList(s, 40) !== null);
            const list = await settledAlone(page, `${name}, a list`);
            const m = measure(name, 'liste', list);
            // The screen during a list: at least 60 % of a 10" tablet's
            // window on its side, 90 % of its width upright.
            if (/^(ipad|tablette10)-paysage$/.test(name)) assert.ok(m.share >= 0.6, JSON.stringify(m));
            if (/^(ipad|tablette10)-portrait$/.test(name)) assert.ok(m.widthShare >= 0.9, JSON.stringify(m));
            await shot(page, `${name}-liste`);
          }
          if (trial === 3 && name === 'ipad-paysage') {
            // A turn of the device while a list shows: laid out again at
            // once (in the first frame after the turn, before the program
            // draws again), and the list still there.
            let cue = null;
            await waitFor(page, 'a complete list of 40', (s) => (cue = readList(s, 40)) !== null);
            await page.setViewportSize({ width: height, height: width });
            await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
            const now = await boxes(page);
            assert.ok(inside(now.screen, now), `laid out at once ${JSON.stringify(now)}`);
            await settledAlone(page, 'turned during a list');
            const s = await screen(page);
            assert.strictEqual(readList(s, 40), cue, `the list still shows after the turn\n${dump(s)}`);
            await shot(page, 'ipad-tourne-liste');
          }
          const atAnswer = trial === 1 ? async () => {
            measure(name, 'numero', await settledLayout(page, `${name}, TON NUMERO`));
            await shot(page, `${name}-numero`);
          } : null;
          const t = await heldTrial(pupil, 40, 250, trial % 2 === 0, atAnswer);
          assert.strictEqual(t.right, true, `trial ${trial}`);
          lists.push(t.listMs);
        }
        // Every list was there until the pupil's own tap.
        assert.ok(lists.every((ms) => ms >= 250), `lists shown ${lists.join(', ')} ms`);
        const results = await pupil.await('results');
        assert.deepStrictEqual([1, 3, 5].map((n) => row(results, n)),
                               ['NOM:LEA', 'ANCIEN  NIVEAU =  0', 'NOUVEAU NIVEAU =  25']);
        assert.deepStrictEqual(await pupil.trainOneSetThenLeave(), Array(10).fill(true), 'the training trials');
        assert.strictEqual(await page.evaluate(() => document.getElementById('keys').hidden), true,
                           'no keys once nothing reads them');
        // The end screen starts again by a tap, without naming a browser's button.
        const ending = await page.textContent('#ending');
        assert.doesNotMatch(ending, /navigateur/);
        await shot(page, `${name}-fin`);
        assert.strictEqual(await page.evaluate(() => window.__keyDowns), 0, 'no physical key');
        await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Recommencer' }).tap()]);
        await pupil.await('title');
        assert.ok(pupil.taps > 100, `${pupil.taps} taps`);
        await noScrollNoZoom(page, `after ${pupil.taps} taps`);
        assert.deepStrictEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// A tiny deterministic sequence of points.
function* points(width, height, count) {
  let seed = 12345;
  const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  for (let i = 0; i < count; ++i) yield [Math.floor(next() * width), Math.floor(next() * height)];
}

test('a hundred taps anywhere, double taps, a pinch and a swipe: no scroll, no zoom, no selection', async () => {
  const { page, context, errors } = await openDevice(browser, touchDevice(1024, 768, 2));
  try {
    await new Pupil(page).await('title');
    let n = 0;
    for (const [x, y] of points(1024, 768, 100)) {
      await page.touchscreen.tap(x, y);
      // Every tenth a double tap, the gesture that zooms a page.
      if (++n % 10 === 0) await page.touchscreen.tap(x, y);
    }
    const client = await context.newCDPSession(page);
    await client.send('Input.synthesizePinchGesture',
                      { x: 512, y: 300, scaleFactor: 2.5, gestureSourceType: 'touch' });
    await client.send('Input.synthesizeScrollGesture',
                      { x: 512, y: 200, yDistance: 400, gestureSourceType: 'touch' });
    await client.send('Input.synthesizeScrollGesture',
                      { x: 512, y: 600, yDistance: -400, xDistance: -300, gestureSourceType: 'touch' });
    await page.waitForTimeout(300);
    await noScrollNoZoom(page, 'after the taps and gestures');
    // A long press's menu, on the screen and on its margin: none.
    const menus = await page.evaluate(() => ['#screen', 'main'].map((where) => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector(where).dispatchEvent(e);
      return e.defaultPrevented;
    }));
    assert.deepStrictEqual(menus, [true, true], 'no context menu');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('one tap is one key, a key lights while pressed, mouse and pen press keys too', async () => {
  const { page, context } = await openDevice(browser, touchDevice(1024, 768, 1));
  try {
    const pupil = new TouchPupil(page);
    await pupil.await('title');
    await pupil.tapScreen();
    await pupil.await('splash');
    await pupil.type(' ');
    await pupil.await('teacher');
    await pupil.type('1');
    await pupil.await('intro');
    await pupil.leave('intro', ' ');
    await pupil.await('name');
    await pupil.tapKey('L');
    await waitFor(page, 'one L', (s) => row(s, 2) === 'TON NOM: L');
    // The pressed state: lit on the pointer's down, out after its up.
    const key = await page.getByRole('button', { name: 'E', exact: true }).boundingBox();
    const cx = key.x + key.width / 2, cy = key.y + key.height / 2;
    await page.waitForFunction(() => !document.querySelector('#keys button.down'));
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    assert.strictEqual(await page.evaluate(() =>
      [...document.querySelectorAll('#keys button.down')].map((b) => b.textContent).join()), 'E');
    await page.mouse.up();
    await waitFor(page, 'LE by the mouse', (s) => row(s, 2) === 'TON NOM: LE');
    await page.waitForFunction(() => !document.querySelector('#keys button.down'));
    // A pen, as on a whiteboard.
    const a = await page.getByRole('button', { name: 'A', exact: true }).boundingBox();
    await page.evaluate(([x, y]) => {
      const target = document.elementFromPoint(x, y);
      for (const type of ['pointerdown', 'pointerup'])
        target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerType: 'pen',
                                                      clientX: x, clientY: y, button: 0 }));
    }, [a.x + a.width / 2, a.y + a.height / 2]);
    await waitFor(page, 'LEA by the pen', (s) => row(s, 2) === 'TON NOM: LEA');
    await page.waitForTimeout(300);
    assert.strictEqual(row(await screen(page), 2), 'TON NOM: LEA', 'each press gave one letter');
  } finally {
    await context.close();
  }
});

// Each on-screen key and its physical key, side by side in two pages at the
// name field: the same screen after each (a letter, then Effacer, ...).
// The signs are behind a key of their own ("?;:"), in place of the digits.
const PHYSICAL = {};
for (const c of '1234567890?;:=<>@') PHYSICAL[c] = c;
for (const c of 'AZERTYUIOPQSDFGHJKLMWXCVBN') PHYSICAL[c] = c.toLowerCase();
PHYSICAL.Effacer = 'Backspace';
PHYSICAL['Entrée'] = 'Enter';
const SIGNS = '?;:=<>@'.split('');

test('every on-screen key gives the screen its physical key gives', async () => {
  const touch = await openDevice(browser, touchDevice(1024, 768, 1));
  const keyed = await openPage(browser, { width: 1024, height: 768 });
  try {
    const byTouch = new TouchPupil(touch.page);
    const byKeys = new Pupil(keyed.page);
    await byKeys.startUpTo('1');
    await byKeys.leave('intro', ' ');
    await byKeys.await('name');
    await byTouch.startUpToName('1');
    const shownKeys = () => touch.page.evaluate(() =>
      [...document.querySelectorAll('#keys button')].map((b) => b.textContent));
    const labels = await shownKeys();
    assert.deepStrictEqual(labels.slice().sort(),
                           Object.keys(PHYSICAL).filter((k) => !SIGNS.includes(k)).concat(['?;:']).sort(),
                           'the keys shown');
    let before;
    const same = async (what, changes) => {
      let a, b;
      const until = Date.now() + 5000;
      for (;;) {
        a = await screen(touch.page);
        b = await screen(keyed.page);
        if (JSON.stringify(a) === JSON.stringify(b) &&
            (!changes || JSON.stringify(a) !== JSON.stringify(before))) return;
        if (Date.now() > until) break;
        await touch.page.waitForTimeout(10);
      }
      assert.fail(`${what}: on-screen\n${dump(a)}\nphysical\n${dump(b)}`);
    };
    const both = async (label) => {
      before = await screen(touch.page);
      await byTouch.tapKey(label);
      await keyed.page.keyboard.press(PHYSICAL[label] === ' ' ? 'Space' : PHYSICAL[label]);
    };
    // Each character echoed, then erased; the space bar, which the field
    // drops; a letter and Entrée, which ends the name.
    for (const label of labels.filter((l) => l.length === 1)) {
      await both(label);
      await same(label, true);
      await both('Effacer');
      await same(`Effacer after ${label}`, true);
    }
    // The signs' key shows them in place of the digits, and "123" back.
    await byTouch.tapKey('?;:');
    const signs = await shownKeys();
    assert.deepStrictEqual(signs.slice(0, 7), SIGNS, 'the signs in place of the digits');
    for (const label of SIGNS) {
      await both(label);
      await same(label, true);
      await both('Effacer');
      await same(`Effacer after ${label}`, true);
    }
    await byTouch.tapKey('123');
    assert.deepStrictEqual((await shownKeys()).slice().sort(), labels.slice().sort(), 'the digits back');
    // A tap on the screen is the space bar, which the field drops.
    before = await screen(touch.page);
    await byTouch.tapScreen();
    await keyed.page.keyboard.press('Space');
    await same('the space bar', false);
    await both('L');
    await same('L', true);
    await both('Entrée');
    await same('Entrée', true);
    assert.strictEqual(kindOf(await screen(touch.page)), 'used before', 'Entrée ended the name');
  } finally {
    await touch.context.close();
    await keyed.context.close();
  }
});

// Any window: the screen (and the keys where they show) inside it, apart;
// the picture at a whole number of device pixels per pixel wherever one
// fits, scaled down only where none does. The keys show for a touch device
// and where the teacher asks (?clavier=oui), not for a mouse alone.
test('the page fits any window, with or without the keys', async () => {
  const cases = [
    // [what, options, address suffix, keys shown ('turn': the notice to
    // turn the phone), whole-number picture]
    ['a phone, one device pixel a pixel', touchDevice(390, 844, 1), '', true, false],
    ['a small phone', touchDevice(320, 480, 2), '', true, true],
    ['a phone on its side', touchDevice(844, 390, 3), '', 'turn', true],
    ['a whiteboard asked for keys', { viewport: { width: 1280, height: 720 } }, '?clavier=oui', true, true],
    ['a touch laptop told no keys, its keyboard used', touchDevice(1366, 768, 1), '?clavier=non', false, true],
    ['a projector at 1024x768', { viewport: { width: 1024, height: 768 } }, '', false, true],
    ['a projector at 1920x1080', { viewport: { width: 1920, height: 1080 } }, '', false, true],
    // (A small desktop window shows the notice instead: unseen.test.js.)
    ['a desktop window', { viewport: { width: 1280, height: 800 } }, '', false, true],
  ];
  for (const [what, options, suffix, keys, whole] of cases) {
    const { page, context } = await openDevice(browser, options, require('./support').pageUrl + suffix);
    try {
      if (keys === 'turn') {
        // Nothing to read until the phone stands up.
        await page.waitForSelector('#tourner:not([hidden])', { timeout: 10000 });
        assert.match(await page.textContent('#tourner'), /Tourne le téléphone/);
        assert.strictEqual(await page.evaluate(() => document.getElementById('screen').style.visibility), 'hidden');
        await noScrollNoZoom(page, what);
        continue;
      }
      // On to the teacher's menu by the physical keyboard: a screen with keys.
      const pupil = new Pupil(page);
      await pupil.await('title');
      await pupil.type(' ');
      await pupil.await('splash');
      await pupil.type(' ');
      await pupil.await('teacher');
      let l;
      for (let i = 0; i < 100; ++i) {
        l = await boxes(page);
        if (l.canvas[0] * (l.ratio || 1) > 0 && inside(l.screen, l) && (l.keys !== null) === keys) break;
        await page.waitForTimeout(20);
      }
      assert.strictEqual(l.keys !== null, keys, `${what}: keys ${keys ? '' : 'not '}shown`);
      if (keys) checkLayout(l, what, whole);
      assert.ok(inside(l.screen, l), `${what}: the screen is in the window ${JSON.stringify(l)}`);
      const m = (l.screen.w * l.ratio) / l.canvas[0];
      if (whole) assert.ok(wholeNumber(l), `${what}: magnified by ${m}`);
      else assert.ok(m < 1, `${what}: scaled down (${m}) where nothing whole fits`);
      // Scaled down smoothly, whole numbers sharp.
      const rendering = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).imageRendering);
      assert.strictEqual(rendering, whole ? 'pixelated' : 'auto', `${what}: drawn ${rendering}`);
      // The whole picture shows: its width or its height fills the space.
      const space = await page.evaluate(() => OrbelineKeys.area());
      if (!whole) {
        assert.ok(Math.abs(l.screen.w - space.w) < 1 || Math.abs(l.screen.h - space.h) < 1,
                  `${what}: as large as the space allows ${JSON.stringify([l.screen, space])}`);
      }
      await noScrollNoZoom(page, what);
    } finally {
      await context.close();
    }
  }
});

// A child's stray taps on the keys' show/hide in the teacher's panel: on a
// tablet with no keyboard the keys never go, not even after a reload with
// the choice kept; once a physical key has been struck, hiding holds.
test('on a tablet without a keyboard, the on-screen keys cannot be lost', async () => {
  const { page, context } = await openDevice(browser, touchDevice(1080, 810, 2));
  try {
    const pupil = new TouchPupil(page);
    await pupil.startUpTo('1');
    await doubleTapTo(pupil, 'intro', 'name');
    const keysShown = () => page.evaluate(() => !document.getElementById('keys').hidden &&
                                                  document.querySelectorAll('#keys button').length > 0);
    assert.strictEqual(await keysShown(), true, 'the keys at the name field');
    // The panel's box unticked, ticked, unticked again, as stray taps do.
    const untick = async (times) => {
      await page.evaluate(() => OrbelineNotebook.open());
      const panel = page.frameLocator('#panneau');
      for (let i = 0; i < times; ++i) await panel.locator('#clavier').tap();
      await page.evaluate(() => OrbelineNotebook.close());
    };
    await untick(3);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('orbeline.clavier')), 'non');
    await page.waitForTimeout(200);
    assert.strictEqual(await keysShown(), true, 'the keys stay without a keyboard');
    await pupil.type('lea');
    await waitFor(page, 'LEA typed', (s) => row(s, 2) === 'TON NOM: LEA');
    // Reloaded with the choice kept: still the keys.
    await page.reload();
    await pupil.startUpTo('1');
    await doubleTapTo(pupil, 'intro', 'name');
    assert.strictEqual(await keysShown(), true, 'the keys after a reload');
    // A physical keyboard comes: the teacher's choice holds.
    await page.keyboard.press('l');
    await waitFor(page, 'L typed', (s) => row(s, 2) === 'TON NOM: L');
    await page.waitForFunction(() => document.getElementById('keys').hidden);
  } finally {
    await context.close();
  }
});

// A phone held on its side asks to be turned upright; a list behind the
// notice stands still and shows again, its time intact, once it stands up.
test('a phone held on its side during a list: the notice, then the list again', async () => {
  const { page, context } = await openDevice(browser, touchDevice(390, 844, 3));
  try {
    const pupil = new TouchPupil(page);
    await pupil.startUpTo('5');
    await doubleTapTo(pupil, 'intro', 'name');
    await pupil.type('banc');
    await pupil.press('Enter');
    await pupil.await('used before');
    await pupil.type('oui');
    await pupil.press('Enter');
    await pupil.await('control');
    // Level 30: a list of 4239 polls, 2.1 s.
    await pupil.type('30');
    await pupil.press('Enter');
    await pupil.await('activity menu');
    await pupil.type('1');
    let cue = null;
    await waitFor(page, 'a complete list', (s) => (cue = readList(s, 40)) !== null);
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForSelector('#tourner:not([hidden])', { timeout: 10000 });
    await shot(page, 'telephone-couche');
    // Twice the list's time on its side, taps there too.
    await page.touchscreen.tap(400, 200);
    await page.waitForTimeout(4300);
    assert.strictEqual(readList(await screen(page), 40), cue, 'the list behind the notice');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForSelector('#tourner', { state: 'hidden', timeout: 10000 });
    assert.strictEqual(await page.evaluate(() => document.getElementById('screen').style.visibility), 'visible');
    const back = await screen(page);
    assert.strictEqual(readList(back, 40), cue, `the list again\n${dump(back)}`);
    // Its time ran out by itself: the tap on its side was dropped.
    await pupil.await('answer');
  } finally {
    await context.close();
  }
});
