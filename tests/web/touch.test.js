// The page by touch alone, on emulated tablets and a phone: the on-screen
// keys show at once and share the window with the screen; a robot pupil that
// only taps goes from the title to FIN; a list ends on a tap of the screen;
// a turn of the device during a list lays both out again at once; a hundred
// taps, a pinch and a swipe neither scroll nor zoom; every on-screen key
// gives the screen its physical key gives.
//   ORBELINE_SCREENSHOTS=DIR also saves each layout's picture there.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { launch, openDevice, openPage, waitFor, dump, screen } = require('./support');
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
             key: box(document.querySelector('#keys button')),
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
// pixel of the canvas where `whole`; keys of 12 mm (45.35 CSS pixels) where
// the window is wide enough for ten of them.
function checkLayout(l, what, whole = true) {
  assert.ok(l.keys, `${what}: the keys show`);
  assert.ok(inside(l.screen, l), `${what}: the screen is in the window ${JSON.stringify(l)}`);
  assert.ok(inside(l.keys, l), `${what}: the keys are in the window ${JSON.stringify(l)}`);
  assert.ok(apart(l.screen, l.keys), `${what}: the keys do not cover the screen ${JSON.stringify(l)}`);
  if (l.height > l.width)
    assert.ok(l.keys.y >= l.screen.y + l.screen.h - 0.01, `${what}: upright, the keys are under it`);
  if (whole) assert.ok(wholeNumber(l), `${what}: magnified by ${(l.screen.w * l.ratio) / l.canvas[0]}`);
  assert.ok(l.key.h >= 45, `${what}: keys ${l.key.w}x${l.key.h} CSS pixels`);
  if (l.width >= 10 * 53) assert.ok(l.key.w >= 45, `${what}: keys ${l.key.w} CSS pixels wide`);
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

// The whole-number layout holds once the program has fitted its picture to
// the new space (the next frame it draws).
async function settledLayout(page, what, whole = true) {
  let last;
  for (let i = 0; i < 100; ++i) {
    last = await boxes(page);
    try { checkLayout(last, what, whole); return last; } catch (e) { if (i === 99) throw e; }
    await page.waitForTimeout(20);
  }
  return last;
}

const DEVICES = [
  ['tablette-paysage', 1024, 768, 2],
  ['tablette-portrait', 768, 1024, 2],
  ['telephone', 390, 844, 3],
];

for (const [name, width, height, ratio] of DEVICES) {
  test(`by touch alone on ${name} (${width}x${height}): title to FIN, twenty right answers, ten of training`, async () => {
    const { page, context, errors } = await openDevice(browser, touchDevice(width, height, ratio),
                                                       undefined, [countKeyDowns]);
    try {
      const pupil = new TouchPupil(page);
      await pupil.await('title');
      await settledLayout(page, `${name}, the title`);
      await shot(page, `${name}-titre`);
      // The title's key from the space bar, the rest by taps on the screen.
      await pupil.tapKey('Espace');
      await pupil.await('splash');
      await pupil.type(' ');
      await pupil.await('teacher');
      await pupil.type('1');
      await pupil.signInNew('lea', 'CP');
      await pupil.type('1');
      for (let trial = 1; trial <= 20; ++trial) {
        if (trial === 3) {
          // A list on screen: a picture of it, then (on the landscape
          // tablet) a turn of the device while it shows.
          let cue = null;
          await waitFor(page, 'a complete list of 40', (s) => (cue = readList(s, 40)) !== null);
          await shot(page, `${name}-liste`);
          if (name === 'tablette-paysage') {
            await page.setViewportSize({ width: height, height: width });
            // Laid out again at once: in the first frame after the turn (the
            // browser sends its resize just before that frame), before the
            // program draws again.
            await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
            const now = await boxes(page);
            assert.ok(now.keys.y >= now.screen.y + now.screen.h - 0.01 && inside(now.keys, now),
                      `the keys moved at once ${JSON.stringify(now)}`);
            await settledLayout(page, 'turned during a list');
            const s = await screen(page);
            assert.strictEqual(readList(s, 40), cue, `the list still shows after the turn\n${dump(s)}`);
            await shot(page, 'tablette-tournee-liste');
          }
        }
        const t = await pupil.answerTrial(40, true);
        assert.strictEqual(t.judgedRight, true, `trial ${trial}`);
      }
      const results = await pupil.await('results');
      assert.deepStrictEqual([1, 3, 5].map((n) => row(results, n)),
                             ['NOM:LEA', 'ANCIEN  NIVEAU =  0', 'NOUVEAU NIVEAU =  25']);
      assert.deepStrictEqual(await pupil.trainOneSetThenLeave(), Array(10).fill(true), 'the training trials');
      assert.strictEqual(await page.evaluate(() => document.getElementById('keys').hidden), true,
                         'no keys once nothing reads them');
      assert.strictEqual(await page.evaluate(() => window.__keyDowns), 0, 'no physical key');
      assert.ok(pupil.taps > 100, `${pupil.taps} taps`);
      await noScrollNoZoom(page, `after ${pupil.taps} taps`);
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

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
    // A long press's menu, on a key and on the screen: none.
    const menus = await page.evaluate(() => ['#keys button', '#screen'].map((where) => {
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
    await pupil.tapKey('Espace');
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
const PHYSICAL = {};
for (const c of '1234567890?;:=<>@') PHYSICAL[c] = c;
for (const c of 'AZERTYUIOPQSDFGHJKLMWXCVBN') PHYSICAL[c] = c.toLowerCase();
PHYSICAL.Espace = ' ';
PHYSICAL.Effacer = 'Backspace';
PHYSICAL['Entrée'] = 'Enter';

test('every on-screen key gives the screen its physical key gives', async () => {
  const touch = await openDevice(browser, touchDevice(1024, 768, 1));
  const keyed = await openPage(browser, { width: 1024, height: 768 });
  try {
    const byTouch = new TouchPupil(touch.page);
    const byKeys = new Pupil(keyed.page);
    await byKeys.startUpTo('1');
    await byKeys.leave('intro', ' ');
    await byKeys.await('name');
    await byTouch.await('title');
    await byTouch.type(' ');
    await byTouch.await('splash');
    await byTouch.type(' ');
    await byTouch.await('teacher');
    await byTouch.type('1');
    await byTouch.await('intro');
    await byTouch.leave('intro', ' ');
    await byTouch.await('name');
    const labels = await touch.page.evaluate(() =>
      [...document.querySelectorAll('#keys button')].map((b) => b.textContent));
    assert.deepStrictEqual(labels.slice().sort(), Object.keys(PHYSICAL).sort(), 'the keys shown');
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
    await both('Espace');
    await same('Espace', false);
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
    // [what, options, address suffix, keys shown, whole-number picture]
    ['a phone, one device pixel a pixel', touchDevice(390, 844, 1), '', true, false],
    ['a small phone', touchDevice(320, 480, 2), '', true, true],
    ['a phone on its side', touchDevice(844, 390, 3), '', true, true],
    ['a whiteboard asked for keys', { viewport: { width: 1280, height: 720 } }, '?clavier=oui', true, true],
    ['a touch laptop told no keys', touchDevice(1366, 768, 1), '?clavier=non', false, true],
    // (A small desktop window shows the notice instead: unseen.test.js.)
    ['a desktop window', { viewport: { width: 1280, height: 800 } }, '', false, true],
  ];
  for (const [what, options, suffix, keys, whole] of cases) {
    const { page, context } = await openDevice(browser, options, require('./support').pageUrl + suffix);
    try {
      await new Pupil(page).await('title');
      let l;
      for (let i = 0; i < 100; ++i) {
        l = await boxes(page);
        if (l.canvas[0] * (l.ratio || 1) > 0 && inside(l.screen, l)) break;
        await page.waitForTimeout(20);
      }
      assert.strictEqual(l.keys !== null, keys, `${what}: keys ${keys ? '' : 'not '}shown`);
      if (keys) checkLayout(l, what, whole);
      assert.ok(inside(l.screen, l), `${what}: the screen is in the window ${JSON.stringify(l)}`);
      const m = (l.screen.w * l.ratio) / l.canvas[0];
      if (whole) assert.ok(wholeNumber(l), `${what}: magnified by ${m}`);
      else assert.ok(m < 1, `${what}: scaled down (${m}) where nothing whole fits`);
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
