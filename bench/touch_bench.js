// Tap to visible change on an emulated tablet (1024x768, two device pixels a
// pixel, touch on), against a key press on the same page: at the name field,
// a letter and then its erasure; during a list, a tap on the screen and one
// on its margin (the list gives way to TON NUMERO); each timed from the input
// event's own time stamp to the first animation frame after the screen's text
// copy changed (the frame that paints it). Prints a Markdown table.
//
// A tap is made two ways. As a touchscreen's reaches the page: the browser's
// touch emulator turns a press into a touch (pointerType "touch", touchstart,
// the same route through the renderer as any touch), handed on at once. And
// by DevTools' touch command (Input.dispatchTouchEvent, Playwright's
// touchscreen.tap), which stamps the touch when it receives it but holds it
// until the renderer has presented its next frame (so that listeners added
// just before are hit): up to a whole frame of the robot's own waiting is
// counted in, and the touch then reaches the page just after a frame. A
// touchscreen has no such hold; those rows are printed for comparison.
//   NODE_PATH=build/web/npm/node_modules node bench/touch_bench.js [SAMPLES]
'use strict';

const { launch, openDevice } = require('../tests/web/support');
const { TouchPupil, touchDevice } = require('../tests/web/touch_pupil');
const { readList } = require('../tests/web/pupil');
const { waitFor } = require('../tests/web/support');

// In the page: the time stamp of each input, and the frame after each change.
function instrument() {
  window.__inputs = [];
  window.__kinds = [];
  window.__painted = [];
  const note = (e) => {
    window.__inputs.push(e.timeStamp);
    window.__kinds.push(e.pointerType || 'key');
  };
  window.addEventListener('pointerdown', note, true);
  window.addEventListener('keydown', note, true);
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      // The clock when the frame's callbacks run, just before it paints
      // (the frame's own time stamp is its start, which can be earlier than
      // the change when the input was handled inside that frame).
      requestAnimationFrame(() => window.__painted.push(performance.now()));
    }).observe(document.getElementById('screen-text'), { childList: true, characterData: true,
                                                         subtree: true });
  });
}

function stats(values) {
  const v = values.slice().sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return { median: at(0.5), p90: at(0.9), max: v[v.length - 1], n: v.length };
}

// Every tap was a touch (the pointer's down of a finger), not a mouse's.
async function allTouches(page, from) {
  const kinds = await page.evaluate((n) => window.__kinds.slice(n), from);
  if (kinds.some((k) => k !== 'touch')) throw new Error(`taps that were not touches: ${kinds.join(' ')}`);
}

async function measure(page, press, erase, samples) {
  const delays = [];
  for (let i = 0; i < samples; ++i) {
    for (const act of [press, erase]) {
      const before = await page.evaluate(() => [window.__inputs.length, window.__painted.length]);
      await act();
      await page.waitForFunction(([n, m]) => window.__inputs.length > n && window.__painted.length > m,
                                 before);
      const [input, painted] = await page.evaluate(([n, m]) =>
        [window.__inputs[n], window.__painted[m]], before);
      delays.push(painted - input);
      await page.waitForTimeout(30);
    }
  }
  return stats(delays);
}

// A touch as a touchscreen's: a press the browser's touch emulator makes a
// touch of. The emulator takes the press, so DevTools never answers it; and
// it stops after a DevTools touch command, so it is turned on for each tap.
async function touchscreen(page) {
  const cdp = await page.context().newCDPSession(page);
  return async (x, y) => {
    await cdp.send('Emulation.setEmitTouchEventsForMouse', { enabled: false });
    await cdp.send('Emulation.setEmitTouchEventsForMouse', { enabled: true, configuration: 'mobile' });
    for (const type of ['mousePressed', 'mouseReleased'])
      cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 }).catch(() => {});
  };
}

// Chromium's own account of a few taps (its trace's latency records): from
// the touch's stamp to the browser handing it on to the page, and to the
// page's main thread; medians in ms.
async function handedOn(browser, page, press, erase, pairs) {
  await browser.startTracing(page, { categories: ['benchmark', 'latencyInfo'] });
  await measure(page, press, erase, pairs);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const held = [], reached = [];
  for (const e of trace.traceEvents) {
    if (e.name !== 'InputLatency::TouchStart' || e.ph !== 'b') continue;
    const at = {};
    for (const c of e.args.chrome_latency_info.component_info) at[c.component_type] = c.time_us / 1000;
    const from = at.COMPONENT_INPUT_EVENT_LATENCY_ORIGINAL;
    held.push(at.COMPONENT_INPUT_EVENT_LATENCY_BEGIN_RWH - from);
    reached.push(at.COMPONENT_INPUT_EVENT_LATENCY_RENDERER_MAIN - from);
  }
  return { held: stats(held), reached: stats(reached) };
}

async function main() {
  const samples = Number(process.argv[2] || 40);
  const browser = await launch();
  try {
    const { page, context } = await openDevice(browser, touchDevice(1024, 768, 2), undefined,
                                               [instrument]);
    const pupil = new TouchPupil(page);
    await pupil.startUpToName('1');
    // Past the time in which a tap on keys just shown is the tap before's.
    await page.waitForTimeout(500);
    const box = async (label) => {
      const b = await pupil.key(label).boundingBox();
      return [b.x + b.width / 2, b.y + b.height / 2];
    };
    const [ax, ay] = await box('A');
    const [ex, ey] = await box('Effacer');
    const touch = await touchscreen(page);
    const from = await page.evaluate(() => window.__kinds.length);
    const tapped = await measure(page, () => touch(ax, ay), () => touch(ex, ey), samples);
    const commanded = await measure(page, () => page.touchscreen.tap(ax, ay),
                                    () => page.touchscreen.tap(ex, ey), samples);
    await allTouches(page, from);
    // Chromium's account of ten more of each, traced apart from the timed ones.
    const traced = [await handedOn(browser, page, () => touch(ax, ay), () => touch(ex, ey), 5),
                    await handedOn(browser, page, () => page.touchscreen.tap(ax, ay),
                                   () => page.touchscreen.tap(ex, ey), 5)];
    const keyed = await measure(page, () => page.keyboard.press('a'),
                                () => page.keyboard.press('Backspace'), samples);
    // On to an evaluation (by the keyboard: the page keeps its keys), then
    // each list ended by a tap on the screen, or on the margin below it.
    await page.keyboard.press('Backspace');
    await page.keyboard.type('lea');
    await page.keyboard.press('Enter');
    await pupil.await('used before');
    await page.keyboard.type('non');
    await page.keyboard.press('Enter');
    await pupil.await('class');
    await page.keyboard.type('CP');
    await page.keyboard.press('Enter');
    await pupil.await('activity menu');
    await page.keyboard.press('1');
    // Odd lists by the touchscreen's way, even ones by DevTools' command; on
    // the screen, then on the margin below it, in turn.
    const onList = [], onListCommanded = [];
    const listFrom = await page.evaluate(() => window.__kinds.length);
    for (let trial = 1; trial <= 20; ++trial) {
      let cue = null;
      await waitFor(page, 'a list', (sc) => (cue = readList(sc, 40)) !== null);
      await page.waitForTimeout(100);
      const before = await page.evaluate(() => [window.__inputs.length, window.__painted.length]);
      const [x, y] = trial % 4 < 2 ? [512, 300] : [4, 764];
      if (trial % 2 === 1) await touch(x, y);
      else await page.touchscreen.tap(x, y);
      await page.waitForFunction(([n, m]) => window.__inputs.length > n && window.__painted.length > m, before);
      const [input, painted] = await page.evaluate(([n, m]) => [window.__inputs[n], window.__painted[m]], before);
      (trial % 2 === 1 ? onList : onListCommanded).push(painted - input);
      await pupil.await('answer');
      await page.keyboard.type(String(cue));
      await page.keyboard.press('Enter');
    }
    // (the keys typed between the lists left aside)
    const kinds = await page.evaluate((n) => window.__kinds.slice(n), listFrom);
    if (kinds.filter((k) => k !== 'key').some((k) => k !== 'touch'))
      throw new Error(`taps that were not touches: ${kinds.join(' ')}`);
    const listed = stats(onList);
    const listedCommanded = stats(onListCommanded);
    await context.close();
    const row = (what, s) =>
      `| ${what} | ${s.n} | ${s.median.toFixed(1)} | ${s.p90.toFixed(1)} | ${s.max.toFixed(1)} |`;
    console.log('| Input | Samples | Median ms | 90th percentile ms | Max ms |');
    console.log('| --- | --- | --- | --- | --- |');
    console.log(row('tap on an on-screen key at the name field (A, then Effacer)', tapped));
    console.log(row('key press (a, then Backspace)', keyed));
    console.log(row('tap on the screen or its margin during a list (to TON NUMERO)', listed));
    console.log(row('the same key taps by DevTools\' touch command (held to the next frame)', commanded));
    console.log(row('the same list taps by DevTools\' touch command (held to the next frame)', listedCommanded));
    console.log();
    const ms = (v) => `${v.median.toFixed(1)} ms`;
    console.log(`Chromium's own trace of ${traced[0].held.n} and ${traced[1].held.n} more taps on keys (its ` +
                `latency records), medians from the touch's stamp: as a touchscreen's, handed on to the page at ` +
                `${ms(traced[0].held)} and on its ` +
                `main thread at ${ms(traced[0].reached)}; by DevTools' touch command, handed on at ` +
                `${ms(traced[1].held)} and on the main thread at ${ms(traced[1].reached)}.`);
    const frame = 1000 / 60;
    const within = (st) => st.median <= frame && st.p90 <= 2 * frame;
    console.log();
    console.log(`Within one frame (${frame.toFixed(1)} ms) at the median and two at the 90th percentile: ` +
                `taps on keys ${within(tapped) ? 'yes' : 'no'}, taps during a list ${within(listed) ? 'yes' : 'no'}, ` +
                `keys ${within(keyed) ? 'yes' : 'no'}; by DevTools' touch command, taps on keys ` +
                `${within(commanded) ? 'yes' : 'no'}, taps during a list ${within(listedCommanded) ? 'yes' : 'no'}.`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
