// How long a device's whole day takes to be read through the camera: a
// tablet's day of six pupils shown by its panel ("Relever cet appareil",
// each code 2.5 s, then the next, the last followed by the first), played by
// Chromium's fake camera as a laptop's webcam would see the tablet held at
// arm's length, and read by another page's panel ("Relever un autre
// appareil") until the device is complete and its rows are kept.
//   NODE_PATH=build/web/npm/node_modules node bench/camera_bench.js [RUNS] [--vga] [--cm=N]
// (--vga: a 640 x 480 webcam; --cm: the tablet's distance from it.)
// Prints Markdown. Each run is a browser of its own (a fresh notebook, the
// video from its start); every run but the last starts the loop at another
// code and a part of its 2.5 s into it, the last plays the codes in reverse
// order from the first frame of the last.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, openPage, openWithCamera } = require('../tests/web/support');
const { Pupil } = require('../tests/web/pupil');
const { openPanel, expectState, appendRows, until } = require('../tests/web/teacher');

const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) || 5);
const vga = process.argv.includes('--vga');

// --- A tablet's day: six pupils one after another from 08:45, each an
// evaluation of 20 trials and its end row, then one or two training sets of
// 10 (the rows the notebook's own benchmarks make up, in the page's form).
function dayRows(seed, pupils) {
  const M = (1n << 64n) - 1n;
  let state = (BigInt(seed) * 2654435761n + 1n) & M;
  const next = () => {
    state ^= (state << 13n) & M;
    state ^= state >> 7n;
    state ^= (state << 17n) & M;
    return state;
  };
  const mod = (n) => Number(next() % BigInt(n));
  const alphabet = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
  const randomPart = (r) => {
    let s = '';
    for (let i = 0; i < 8; ++i, r >>= 5n) s = alphabet[Number(r & 31n)] + s;
    return s;
  };
  const two = (n) => String(n).padStart(2, '0');
  const clock = (s) =>
    `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
  const names = ['LEA', 'TOM', 'ZOE', 'NOAH', 'INES', 'LOUIS', 'JADE', 'ADAM', 'EMMA', 'SACHA',
                 'LINA', 'HUGO'];
  const seconds = (h) => `${Math.floor(h / 100)},${two(h % 100)}`;
  const rows = [];
  let second = 8 * 3600 + 45 * 60;
  const trial = (session, pupil, activity, t, layout, right, level) => {
    const slot = 1 + mod(40);
    const answer = right ? slot : 1 + mod(40);
    const list = 400 + mod(1800), found = mod(900);
    return [`2026-12-30 ${clock(second)}`, session, pupil, 'CE1', activity, t, layout, 40, slot,
            answer, right ? 'oui' : 'non', seconds(list), seconds(found), level,
            level + (right ? 1 : -1), '+01:00', '', ''];
  };
  for (let p = 0; p < pupils; ++p) {
    const session = `20261230-${clock(second).replace(/:/g, '')}-${randomPart(next())}`;
    const pupil = names[(p + mod(2) * 6) % 12];
    let level = 8 + mod(20);
    for (let t = 1; t <= 20; ++t) {
      second += 8 + mod(15);
      const right = mod(4) !== 0;
      rows.push(trial(session, pupil, 'evaluation', t, 'deux colonnes', right, level));
      level += right ? 1 : -1;
    }
    second += 3;
    const end = trial(session, pupil, 'bilan', 0, '', true, level);
    for (const c of [5, 6, 7, 8, 9, 10, 11, 12]) end[c] = '';
    end[13] = level - 6;
    rows.push(end);
    const sets = 1 + mod(2);
    const layouts = ['colonne', 'diagonale vers la droite', 'escalier'];
    for (let s = 0; s < sets; ++s) {
      const layout = layouts[mod(3)];
      for (let t = 1; t <= 10; ++t) {
        second += 6 + mod(10);
        const right = mod(5) !== 0;
        rows.push(trial(session, pupil, 'entrainement', t, layout, right, level));
        level += right ? 1 : -1;
      }
    }
    second += 60;
  }
  return rows.map((r) => r.join(';') + '\n');
}

// --- What the camera sees. The tablet: 10.1", 1280 x 800 CSS pixels
// (21.8 x 13.6 cm, 58.8 pixels a cm) in a black bezel of 1.2 cm. The
// webcam: 1280 x 720, 70° wide (a laptop's), the tablet 50 cm away: 18.3
// pixels a cm, so the code's modules are about 2.5 pixels. The 640 x 480
// one: 60° wide, the tablet 30 cm away.
const TABLET = { width: 1280, height: 800, perCm: 1280 / 21.8, bezelCm: 1.2 };
const CAMERA = vga ? { W: 640, H: 480, fov: 60, cm: 30 } : { W: 1280, H: 720, fov: 70, cm: 50 };
const cmArg = process.argv.find((a) => a.startsWith('--cm='));
if (cmArg) CAMERA.cm = Number(cmArg.slice(5));
CAMERA.perCm = CAMERA.W / (2 * CAMERA.cm * Math.tan((CAMERA.fov / 2) * Math.PI / 180));
const FPS = 10;            // frames a second of the video (the panel reads every 150 ms)
const SHOWN_S = 2.5;       // how long the sending panel shows each code (web/releve.js)
const PER_CODE = Math.round(SHOWN_S * FPS);
const VARIANTS = 4;        // poses of a hand holding the tablet, one drawn for each frame
// A corner of each frame holds its number, for the receiving page to know
// which frame it was handed: 14 blocks of 8 x 8, black for a one.
const MARK = { x: 8, y: 8, block: 8, bits: 14 };

// The tablet's screenshot as the webcam sees it, in grey levels: shrunk,
// turned a little, off the centre, through a soft lens, its white a grey.
async function views(page, pngs) {
  return page.evaluate(async ({ pngs, TABLET, CAMERA, VARIANTS }) => {
    const out = [];
    for (const b64 of pngs) {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      for (let v = 0; v < VARIANTS; ++v) {
        const c = document.createElement('canvas');
        c.width = CAMERA.W;
        c.height = CAMERA.H;
        const g = c.getContext('2d');
        // A classroom behind: a wall lighter at the top, a shelf's edge.
        const wall = g.createLinearGradient(0, 0, 0, CAMERA.H);
        wall.addColorStop(0, '#b8b0a0');
        wall.addColorStop(1, '#6a645c');
        g.fillStyle = wall;
        g.fillRect(0, 0, CAMERA.W, CAMERA.H);
        g.fillStyle = '#3a3430';
        g.fillRect(0, CAMERA.H * 0.82, CAMERA.W, CAMERA.H * 0.04);
        const k = CAMERA.perCm / TABLET.perCm;
        // The hand's pose: off the centre to the right and up, turned 4°,
        // moving by a pixel or two and a few tenths of a degree.
        const dx = CAMERA.W * 0.09 + Math.sin(v * 2.1) * 1.6;
        const dy = -CAMERA.H * 0.06 + Math.cos(v * 1.7) * 1.2;
        const turn = (4 + Math.sin(v * 1.3) * 0.35) * Math.PI / 180;
        g.save();
        g.translate(CAMERA.W / 2 + dx, CAMERA.H / 2 + dy);
        g.rotate(turn);
        g.scale(k, k);
        const bezel = TABLET.bezelCm * TABLET.perCm;
        g.fillStyle = '#111';
        g.fillRect(-TABLET.width / 2 - bezel, -TABLET.height / 2 - bezel, TABLET.width + 2 * bezel,
                   TABLET.height + 2 * bezel);
        g.filter = 'blur(0.6px)';  // in the camera's pixels
        g.imageSmoothingEnabled = true;
        g.imageSmoothingQuality = 'high';
        g.drawImage(img, -TABLET.width / 2, -TABLET.height / 2, TABLET.width, TABLET.height);
        g.restore();
        const rgba = g.getImageData(0, 0, CAMERA.W, CAMERA.H).data;
        const grey = new Uint8Array(CAMERA.W * CAMERA.H);
        for (let i = 0; i < grey.length; ++i) {
          const y = 0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2];
          grey[i] = Math.round(24 + y * (200 - 24) / 255);  // the screen's white is no white
        }
        let s = '';
        for (let i = 0; i < grey.length; i += 8192)
          s += String.fromCharCode.apply(null, grey.subarray(i, i + 8192));
        out.push(btoa(s));
      }
    }
    return out;
  }, { pngs, TABLET, CAMERA, VARIANTS });
}

// A YUV4MPEG2 file of the codes in `order`, PER_CODE frames each, every frame
// a pose of the hand with the sensor's noise; what the fake camera plays.
function y4m(file, poses, order, seed, skip = 0) {
  const { W, H } = CAMERA;
  const out = fs.openSync(file, 'w');
  fs.writeSync(out, `YUV4MPEG2 W${W} H${H} F${FPS}:1 Ip A1:1 C420jpeg\n`);
  const chroma = Buffer.alloc(W * H / 2, 128);
  const luma = Buffer.alloc(W * H);
  let r = seed >>> 0 || 1;
  // Each frame's mark is its place in the whole loop: the first `skip`
  // frames are not in the file (the camera opens that far into the first code).
  for (let frame = skip; frame < order.length * PER_CODE; ++frame) {
    const code = order[Math.floor(frame / PER_CODE)];
    {
      r ^= r << 13; r ^= r >>> 17; r ^= r << 5; r >>>= 0;
      const pose = poses[code * VARIANTS + (r % VARIANTS)];
      for (let p = 0; p < luma.length; ++p) {
        r ^= r << 13; r ^= r >>> 17; r ^= r << 5; r >>>= 0;
        // Two uniform draws: a noise of about 4 levels around the picture.
        const n = ((r & 255) + ((r >>> 8) & 255) - 255) / 32;
        const v = pose[p] + n;
        luma[p] = v < 0 ? 0 : v > 255 ? 255 : v;
      }
      for (let b = 0; b < MARK.bits; ++b) {
        const on = (frame >> b) & 1;
        for (let y = 0; y < MARK.block; ++y)
          luma.fill(on ? 0 : 255, (MARK.y + y) * W + MARK.x + b * MARK.block,
                    (MARK.y + y) * W + MARK.x + (b + 1) * MARK.block);
      }
      fs.writeSync(out, 'FRAME\n');
      fs.writeSync(out, luma);
      fs.writeSync(out, chroma);
    }
  }
  fs.closeSync(out);
}

// In the receiving page: each frame the video presents (its number, when),
// each decoding (the frame it was handed, when it started and ended, what it
// read), and when the reading line said the device complete.
function instrument({ MARK, codes }) {
  const mark = (data, width) => {
    let n = 0;
    for (let b = 0; b < MARK.bits; ++b) {
      const x = MARK.x + b * MARK.block + MARK.block / 2, y = MARK.y + MARK.block / 2;
      if (data[4 * (y * width + x)] < 128) n |= 1 << b;
    }
    return n;
  };
  const log = { presented: [], reads: [], opened: 0, complete: null, said: [] };
  window.__bench = log;
  const read = OrbelineQr.read;
  OrbelineQr.read = (image) => {
    const entry = { frame: mark(image.data, image.width), start: performance.now() };
    return read(image).then((texts) => {
      entry.end = performance.now();
      entry.codes = texts.map((t) => codes.indexOf(t));
      log.reads.push(entry);
      return texts;
    });
  };
  // The panel's own copy of each frame (drawn on a canvas, then read back).
  log.grabs = [];
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ['drawImage', 'getImageData']) {
    const own = proto[name];
    proto[name] = function (...args) {
      const t = performance.now();
      const out = own.apply(this, args);
      if (this.canvas.width >= 320) log.grabs.push(performance.now() - t);
      return out;
    };
  }
  const doc = document.getElementById('panneau').contentDocument;
  const video = doc.getElementById('video');
  const small = document.createElement('canvas');
  small.width = MARK.x + MARK.bits * MARK.block;
  small.height = MARK.y + MARK.block;
  const g = small.getContext('2d', { willReadFrequently: true });
  const onFrame = () => {
    g.drawImage(video, 0, 0, small.width, small.height, 0, 0, small.width, small.height);
    log.presented.push({ frame: mark(g.getImageData(0, 0, small.width, small.height).data,
                                     small.width),
                         at: performance.now() });
    if (log.complete === null) video.requestVideoFrameCallback(onFrame);
  };
  video.requestVideoFrameCallback(onFrame);
  const lecture = doc.getElementById('lecture');
  new MutationObserver(() => {
    const text = lecture.textContent;
    log.said.push({ at: performance.now(), text });
    if (log.complete === null && /codes sont lus.*ajoutée/.test(text))
      log.complete = performance.now();
  }).observe(lecture, { childList: true, characterData: true, subtree: true });
  log.opened = performance.now();
  doc.getElementById('lire').click();
}

function stats(values) {
  if (!values.length) return { median: NaN, min: NaN, max: NaN, p90: NaN, n: 0 };
  const v = values.slice().sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return { median: at(0.5), min: v[0], max: v[v.length - 1], p90: at(0.9), n: v.length };
}
const s1 = (ms) => (ms / 1000).toFixed(1);
const ms0 = (ms) => ms.toFixed(0);

async function receive(file, codes, order, expectRows) {
  const { browser, page, errors } = await openWithCamera(file);
  try {
    await new Pupil(page).await('title');
    const b = await openPanel(page);
    await expectState(page, b, / 0 ligne gardée\./);
    await page.evaluate(instrument, { MARK, codes });
    const loop = (codes.length * PER_CODE) / FPS * 1000;
    let done = true;
    try {
      await until(page, 'the device complete', async () =>
        page.evaluate(() => window.__bench.complete !== null), 3 * loop + 15000);
    } catch (e) {
      done = false;
    }
    const log = await page.evaluate(() => window.__bench);
    if (done) await expectState(page, b, new RegExp(` ${expectRows} lignes gardées\\.`));
    if (errors.length) throw new Error(errors.join('\n'));
    // The computer's panel once the device is read, for the guide.
    if (done && process.env.ORBELINE_BENCH_SHOT && !fs.existsSync(process.env.ORBELINE_BENCH_SHOT))
      await page.screenshot({ path: process.env.ORBELINE_BENCH_SHOT });
    // Each code's first frame presented, and the first decoding that read it.
    const codeOf = (f) => order[Math.floor(f / PER_CODE)];
    const first = new Map(), read = new Map();
    for (const p of log.presented)
      if (!first.has(codeOf(p.frame))) first.set(codeOf(p.frame), p.at);
    for (const r of log.reads)
      for (const c of r.codes) if (c >= 0 && !read.has(c)) read.set(c, r);
    const perCode = [];
    let last = 0;
    for (const [c, r] of read) {
      last = Math.max(last, r.end);
      if (!first.has(c)) continue;
      perCode.push({ code: c, wait: r.end - first.get(c), shown: first.get(c) });
    }
    // The first code read waits for the reader's start too.
    perCode.sort((x, y) => x.shown - y.shown);
    // Decodings of frames that showed a code not read yet: how many read it.
    let tried = 0, missed = 0;
    const seen = new Set();
    for (const r of log.reads) {
      const c = codeOf(r.frame);
      if (seen.has(c)) continue;
      ++tried;
      if (r.codes.includes(c)) seen.add(c); else ++missed;
    }
    const said = log.said.length ? log.said[log.said.length - 1].text : '';
    return {
      done, said, unread: codes.map((_, i) => i).filter((i) => !read.has(i)),
      total: done ? log.complete - log.opened : null,
      merge: done ? log.complete - last : null,
      firstFrame: log.presented.length ? log.presented[0].at - log.opened : null,
      perCode, decode: log.reads.slice(1).map((r) => r.end - r.start),
      grabs: log.grabs, tried, missed,
    };
  } finally {
    await browser.close();
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-camera-bench-'));
  const sender = await launch();
  try {
    const rows = dayRows(1, 6);
    const pupils = new Set(rows.map((r) => r.split(';')[2])).size;
    const a = await openPage(sender, { width: TABLET.width, height: TABLET.height });
    await new Pupil(a.page).await('title');
    await appendRows(a.page, rows);
    const panel = await openPanel(a.page);
    await expectState(a.page, panel, new RegExp(` ${rows.length} lignes gardées\\.`));
    await panel.locator('#relever').click();
    await panel.locator('#code svg').waitFor();
    const codes = await a.page.evaluate(() => OrbelineReleve.codes());
    // The code's height on the tablet, in CSS pixels, and its modules with
    // the quiet zone.
    const shown = await a.page.evaluate(async () => {
      const doc = document.getElementById('panneau').contentDocument;
      const drawn = await OrbelineQr.draw(OrbelineReleve.codes()[0]);
      return { height: doc.querySelector('#code svg').getBoundingClientRect().height,
               modules: drawn.size + 8 };
    });
    // Each code as the tablet shows it, stepped by hand so none turns
    // between the drawing and its picture.
    await panel.locator('#defiler').uncheck();
    const pngs = [];
    const drawn = () => a.page.evaluate(() => {
      const svg = document.getElementById('panneau').contentDocument.querySelector('#code svg');
      return svg !== null && svg.dataset.bench !== 'shot';
    });
    for (let i = 0; i < codes.length; ++i) {
      if (i > 0) await panel.locator('#code-apres').click();
      await until(a.page, `code ${i + 1} drawn`, async () =>
        (await panel.locator('#code-numero').textContent()).startsWith(`Code ${i + 1} sur `) &&
        (await drawn()));
      const png = await a.page.screenshot();
      pngs.push(png.toString('base64'));
      await a.page.evaluate(() => {
        const doc = document.getElementById('panneau').contentDocument;
        doc.querySelector('#code svg').dataset.bench = 'shot';
      });
    }
    const poses = (await views(a.page, pngs)).map((b64) => Buffer.from(b64, 'base64'));
    if (process.env.ORBELINE_BENCH_FRAME)  // one frame as the camera sees it, for a look
      fs.writeFileSync(process.env.ORBELINE_BENCH_FRAME,
                       Buffer.concat([Buffer.from(`P5 ${CAMERA.W} ${CAMERA.H} 255\n`), poses[0]]));
    const n = codes.length;
    const codeCm = shown.height / TABLET.perCm;
    const moduleCm = codeCm / shown.modules;
    const camera = `${CAMERA.W} x ${CAMERA.H}`;
    console.log(`A day of ${pupils} pupils, ${rows.length} rows: ${n} codes. ` +
                `The camera: ${camera}, ${CAMERA.fov}° wide, the tablet at ${CAMERA.cm} cm, ` +
                `its code ${codeCm.toFixed(1)} cm high (${(CAMERA.perCm * codeCm).toFixed(0)} pixels, ` +
                `${(CAMERA.perCm * moduleCm).toFixed(1)} a module); ${FPS} frames a second, ` +
                `each code ${SHOWN_S} s then the next, looping.`);
    console.log();
    console.log('| run | the camera sees first | camera open to first frame | ' +
                'open to the day complete and kept | first code: shown to read | ' +
                'other codes: shown to read, median (worst) | last read to kept | ' +
                'decodings after the first: median (worst), count |');
    console.log('|---|---|---|---|---|---|---|---|');
    const ms = (v) => (v === null || Number.isNaN(v) ? '-' : `${ms0(v)} ms`);
    const results = [];
    const file = path.join(dir, 'codes.y4m');
    for (let run = 0; run < runs; ++run) {
      const reverse = run === runs - 1 && runs > 1;
      const start = (run * 3) % n;
      let order = [...Array(n).keys()].map((i) => (start + i) % n);
      if (reverse) order = [...Array(n).keys()].reverse();
      const skip = reverse ? 0 : (run * 9) % PER_CODE;
      y4m(file, poses, order, 12345 + run, skip);
      const r = await receive(file, codes, order, rows.length);
      results.push(r);
      const w = stats(r.perCode.slice(1).map((c) => c.wait));
      const d = stats(r.decode);
      const seen = reverse ? `code ${n}, codes in reverse order`
                           : `code ${start + 1}, ${(skip / FPS).toFixed(1)} s into it`;
      const whole = r.done ? s1(r.total) + ' s'
          : `not complete (codes ${r.unread.map((c) => c + 1).join(', ')} never read)`;
      console.log(`| ${run + 1} | ${seen} | ${ms(r.firstFrame)} | ${whole} | ` +
                  `${ms(r.perCode.length ? r.perCode[0].wait : null)} | ` +
                  `${ms(w.median)} (${ms(w.max)}) | ${ms(r.merge)} | ` +
                  `${ms(d.median)} (${ms(d.max)}), ${d.n} |`);
      if (r.done && !new RegExp(`${rows.length} lignes de ${pupils} élèves`).test(r.said))
        throw new Error(`run ${run + 1}: the panel said "${r.said}"`);
    }
    const done = results.filter((r) => r.done);
    console.log();
    if (done.length) {
      const t = stats(done.map((r) => r.total));
      const f = stats(done.map((r) => r.perCode[0].wait));
      const w = stats(done.flatMap((r) => r.perCode.slice(1).map((c) => c.wait)));
      const m = stats(done.map((r) => r.merge));
      const d = stats(results.flatMap((r) => r.decode));
      const g = stats(results.flatMap((r) => r.grabs));
      const tried = results.reduce((sum, r) => sum + r.tried, 0);
      const missed = results.reduce((sum, r) => sum + r.missed, 0);
      console.log(`Over the ${done.length} complete runs of ${results.length}: the day read and ` +
                  `kept ${s1(t.median)} s after the camera's opening ` +
                  `(${s1(t.min)}-${s1(t.max)} s; ` +
                  `the sending panel shows the ${n} codes in ${s1(n * SHOWN_S * 1000)} s). The ` +
                  `first code read ${ms0(f.median)} ms after it first showed ` +
                  `(${ms0(f.min)}-${ms0(f.max)}; the reader's start included), each other ` +
                  `${ms0(w.median)} ms (90 % within ${ms0(w.p90)} ms, worst ${ms0(w.max)} ms, ` +
                  `${w.n} codes); the rows kept ${ms0(m.median)} ms after the last code's ` +
                  `reading ` +
                  `(${ms0(m.min)}-${ms0(m.max)}). One decoding of a ${camera} frame: ` +
                  `${ms0(d.median)} ms (worst ${ms0(d.max)} ms, ${d.n} decodings); the panel's ` +
                  `copy of a frame (drawImage, getImageData) ${g.median.toFixed(1)} ms each ` +
                  `(worst ${g.max.toFixed(1)} ms). ${missed} of the ${tried} decodings of a ` +
                  `frame showing a code not read yet did not read it.`);
    } else {
      console.log(`No run read the whole day (${results.length} runs).`);
    }
  } finally {
    await sender.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
