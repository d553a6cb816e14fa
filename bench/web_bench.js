// Measurements of the web page in headless chromium (scripts/bench-web
// writes bench/results/web.md from them): page load to the title, the CPU
// of a 20-second list wait, list visible time against N slices, and the
// page's size.
//   node bench/web_bench.js [--quick]
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { launch, openPage, pagePath, framesSince, waitFor } = require('../tests/web/support');
const { Pupil, kindOf, readList } = require('../tests/web/pupil');

const quick = process.argv.includes('--quick');
const SLICE_MS = 0.5;

function median(xs) { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }
function fmt(ms) { return ms.toFixed(1) + ' ms'; }

// The stored budgets, from the native table printer: base, level -> polls.
function budgets() {
  const tool = process.env.ORBELINE_BUDGET_TABLE;
  const table = new Map();
  for (const line of execFileSync(tool, { encoding: 'utf8' }).trim().split('\n')) {
    const [base, level, bits] = line.split(' ');
    const view = new DataView(new ArrayBuffer(4));
    view.setUint32(0, parseInt(bits, 16));
    table.set(`${base} ${level}`, view.getFloat32(0));
  }
  return table;
}
// Polls of a list: the count starts at 1 and the wait ends once it passes
// the budget.
function pollsFor(budget) { return Math.max(1, Math.floor(budget)); }

// CPU seconds of every chromium process below this one, by process id, to
// the nanosecond (each process's CPU-time clock: bench/cputime.py).
function chromiumCpu(rootPid) {
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch (e) { /* gone */ }
  }
  const ours = new Set([String(rootPid)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, pp] of parent) if (!ours.has(pid) && ours.has(pp)) { ours.add(pid); grew = true; }
  }
  ours.delete(String(rootPid));
  const pids = [...ours];
  const seconds = execFileSync('python3', [path.join(__dirname, 'cputime.py'), ...pids],
                               { encoding: 'utf8' }).trim().split('\n');
  return new Map(pids.map((pid, i) => [pid, seconds[i] === '-' ? 0 : Number(seconds[i])]));
}
function sum(cpu) { let total = 0; for (const v of cpu.values()) total += v; return total; }

// The renderer process that runs the page (chromium runs its own pages, its
// omnibox among them, in renderers too): the one busy while the page is
// made to spin for 0.4 s.
async function pageRenderer(page) {
  const before = chromiumCpu(process.pid);
  await page.evaluate(() => { const end = performance.now() + 400; while (performance.now() < end); });
  const after = chromiumCpu(process.pid);
  let best = null;
  for (const [pid, v] of after)
    if (best === null || v - (before.get(pid) || 0) > after.get(best) - (before.get(best) || 0)) best = pid;
  return best;
}

// CPU in per cent of a core over `seconds`: the page's main thread (CDP
// TaskDuration), the page's renderer process (every thread of it) and every
// chromium process (/proc).
async function cpuOver(context, page, seconds) {
  const renderer = await pageRenderer(page);
  await page.waitForTimeout(1000);
  const client = await context.newCDPSession(page);
  await client.send('Performance.enable');
  const metric = async () => (await client.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
  const cpu0 = chromiumCpu(process.pid);
  const task0 = await metric();
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const elapsed = (Date.now() - t0) / 1000;
  const cpu1 = chromiumCpu(process.pid);
  const task1 = await metric();
  // A session left measuring costs the page CPU of its own in what follows.
  await client.send('Performance.disable');
  await client.detach();
  return { main: (task1 - task0) / elapsed * 100,
           renderer: (cpu1.get(renderer) - cpu0.get(renderer)) / elapsed * 100,
           all: (sum(cpu1) - sum(cpu0)) / elapsed * 100 };
}

async function returningPupil(page, level, activity) {
  const pupil = new Pupil(page);
  await pupil.startUpTo('5');
  await pupil.type(' ');
  await pupil.await('name');
  await pupil.type('banc');
  await pupil.press('Enter');
  await pupil.await('used before');
  await pupil.type('oui');
  await pupil.press('Enter');
  await pupil.await('control');
  await pupil.type(String(level));
  await pupil.press('Enter');
  await pupil.await('activity menu');
  const from = (await page.evaluate(() => window.__frames.length));
  await pupil.type(activity === 'training' ? '2' : '1');
  return { pupil, from };
}

// The first list's visible time: from the frame that shows it whole to the
// frame that replaces it, both stamped by the page's own clock.
async function listVisible(page, from, size, during) {
  let shownAt = null;
  let goneAt = null;
  const until = Date.now() + 120000;
  let seen = from;
  while (goneAt === null) {
    const frames = await framesSince(page, seen);
    seen += frames.length;
    for (const f of frames) {
      const s = { rows: f.text.split('\n'), width: f.width, row: f.row };
      if (shownAt === null) {
        if (readList(s, size) !== null) {
          shownAt = f.at;
          if (during) await during();
        }
      } else if (kindOf(s) === 'answer') {
        goneAt = f.at;
        break;
      }
    }
    if (Date.now() > until) throw new Error('the list never went');
    await page.waitForTimeout(shownAt === null ? 2 : 20);
  }
  return goneAt - shownAt;
}

// The CPU of the waiting screens alone (--waits): the title, the intro (a
// key awaited, one random value per poll), the name field with its blinking
// cursor, and 20 s of a CP list of 100,000 polls.
async function waits() {
  const browser = await launch();
  const out = ['## CPU of the waiting screens', '',
               'The page\'s main thread (Chrome DevTools Protocol, TaskDuration), the page\'s renderer process (every thread of the one process that runs the page) and every chromium process together, these two from each process\'s CPU-time clock, in per cent of one core.', '',
               '| screen | page\'s main thread | renderer process | all chromium processes |', '|---|---:|---:|---:|'];
  let keyRow = [];
  try {
    const { page, context } = await openPage(browser);
    const row = (name, r) => out.push(`| ${name} | ${r.main.toFixed(2)} % | ${r.renderer.toFixed(2)} % | ${r.all.toFixed(2)} % |`);
    const pupil = new Pupil(page);
    await pupil.await('title');
    await page.waitForTimeout(1000);
    const span = quick ? 10 : 30;
    row(`title, ${span} s`, await cpuOver(context, page, span));
    await pupil.startUpTo('5');
    await page.waitForTimeout(1000);
    row(`intro screen, ${span} s`, await cpuOver(context, page, span));
    await pupil.leave('intro', ' ');
    await pupil.await('name');
    await page.waitForTimeout(1000);
    row(`name field, blinking cursor, ${span} s`, await cpuOver(context, page, span));
    // Key to visible change: from the keydown the page gets to the text copy
    // showing its echo (the canvas is drawn in the same task), by the page's
    // clock; letters at a person's pace, erased again.
    await page.evaluate(() => {
      window.__keyAt = [];
      window.addEventListener('keydown', () => window.__keyAt.push(performance.now()), true);
    });
    const latencies = [];
    for (let i = 0; i < (quick ? 10 : 40); ++i) {
      const from = await page.evaluate(() => window.__frames.length);
      const letter = i % 2 === 0 ? 'A' : 'Backspace';
      await pupil.press(letter);
      let echoed = null;
      while (echoed === null) {
        echoed = await page.evaluate((n) => {
          const f = window.__frames.slice(n);
          return f.length > 0 ? f[0].at - window.__keyAt[window.__keyAt.length - 1] : null;
        }, from);
        if (echoed === null) await page.waitForTimeout(2);
      }
      latencies.push(echoed);
      await page.waitForTimeout(100);
    }
    keyRow = latencies;
    for (const [keys, next] of [['banc', 'used before'], ['oui', 'control'], ['0', 'activity menu']]) {
      await pupil.type(keys);
      await pupil.press('Enter');
      await pupil.await(next);
    }
    await pupil.type('1');
    await page.waitForTimeout(6000);
    row(`list of 100,000 polls, ${span} s`, await cpuOver(context, page, span));
    await context.close();
    // What the browser itself costs for a change that often: a page of
    // nothing but a black canvas the screen's size and a 32x4 bar over it,
    // shown and hidden every 16/70 s by a timer, as the cursor blinks.
    const bare = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const barePage = await bare.newPage();
    await barePage.setContent(`<body style="margin:0;background:#000;overflow:hidden">
      <canvas id="c" width="1280" height="800" style="position:absolute;left:0;top:0"></canvas>
      <div id="d" style="position:absolute;left:288px;top:60px;width:32px;height:4px;background:#aaa"></div>
      <script>
        document.getElementById('c').getContext('2d', { alpha: false }).fillRect(0, 0, 1280, 800);
        let on = true;
        setInterval(() => { on = !on; document.getElementById('d').style.visibility = on ? 'visible' : 'hidden'; },
                    1000 * 16 / 70);
      </script></body>`);
    await barePage.waitForTimeout(1000);
    row(`a bare page, one bar blinking at the cursor's rate, ${span} s`, await cpuOver(bare, barePage, span));
    await bare.close();
  } finally {
    await browser.close();
  }
  const sorted = [...keyRow].sort((a, b) => a - b);
  out.push('', '## Key to visible change', '',
           `At the name field: from the keydown to the frame that echoes it (a letter, then Backspace), by the page's clock; ${sorted.length} keys.`, '',
           '| keys | median | worst |', '|---:|---:|---:|',
           `| ${sorted.length} | ${fmt(median(sorted))} | ${fmt(sorted[sorted.length - 1])} |`);
  process.stdout.write(out.join('\n') + '\n');
}

// A pupil on the class list (a third more time, wide letters) beside the
// same pupil off it, at the same levels: each list against its own budget
// (--listed alone, or within the whole run).
async function listedRows(browser, table) {
  const plan = [
    { level: 22, activity: 'evaluation' }, { level: 44, activity: 'evaluation' },
    { level: 22, activity: 'training' },
  ];
  const rows = [];
  for (const p of plan) {
    for (const listed of [false, true]) {
      const { page, context } = await openPage(browser);
      if (listed) {
        await page.evaluate(() => localStorage.setItem('orbeline.liste-de-la-classe',
          'eleve;temps_majore;lettres_espacees\nbanc;oui;oui\n'));
        await page.reload();
      }
      const base = p.activity === 'training' ? 3300 : 5000;
      const budget = table.get(`${base} ${p.level}`);
      const n = listed ? Math.max(1, Math.floor(budget * 4 / 3)) : pollsFor(budget);
      const { from } = await returningPupil(page, p.level, p.activity);
      const visible = await listVisible(page, from, p.activity === 'training' ? 20 : 40);
      rows.push({ ...p, listed, n, nominal: n * SLICE_MS, visible });
      await context.close();
    }
  }
  const out = ['## A listed pupil\'s list visible time', '',
               'The same returning pupil, off the class list and on it (temps majoré oui: a third more, lettres espacées oui), the first list left to time out; N: the list\'s budget in slices of 0.5 ms, a third more on the list.', '',
               '| level | activity | class list | N | nominal | visible | error |', '|---|---|---|---|---|---|---|'];
  for (const r of rows)
    out.push(`| ${r.level} | ${r.activity} | ${r.listed ? 'listed' : 'not listed'} | ${r.n} | ${fmt(r.nominal)} | ${fmt(r.visible)} | ${(r.visible - r.nominal >= 0 ? '+' : '') + (r.visible - r.nominal).toFixed(1)} ms |`);
  out.push('');
  return out;
}

async function main() {
  if (process.argv.includes('--waits')) return waits();
  if (process.argv.includes('--listed')) {
    const browser = await launch();
    try {
      console.log((await listedRows(browser, budgets())).join('\n'));
    } finally {
      await browser.close();
    }
    return;
  }
  const out = [];
  const browser = await launch();
  const table = budgets();
  try {
    // Page load to the title.
    const loads = [];
    for (let i = 0; i < (quick ? 3 : 20); ++i) {
      const { page, context } = await openPage(browser);
      await waitFor(page, 'the title', (s) => kindOf(s) === 'title');
      const at = await page.evaluate(() => {
        const f = window.__frames.find((x) => x.text.includes('Pressez une touche'));
        return f.at;
      });
      loads.push(at);
      await context.close();
    }
    out.push('## From opening the page to the title screen', '',
             `From the start of the navigation to the page (file://) to the first frame of the title screen (its text copy), by the page's clock; ${loads.length} loads.`, '',
             '| median | worst |', '|---|---|', `| ${fmt(median(loads))} | ${fmt(Math.max(...loads))} |`, '');

    // The same measure on the title screen, which waits for a key.
    let idleRow;
    {
      const { page, context } = await openPage(browser);
      await waitFor(page, 'the title', (s) => kindOf(s) === 'title');
      await page.waitForTimeout(1000);
      idleRow = await cpuOver(context, page, quick ? 3 : 10);
      await context.close();
    }

    // List visible time against N slices.
    const plan = [
      { level: 0, activity: 'evaluation' }, { level: 22, activity: 'evaluation' },
      { level: 44, activity: 'evaluation' }, { level: 66, activity: 'evaluation' },
      { level: 87, activity: 'evaluation' }, { level: 99, activity: 'evaluation' },
      { level: 99, activity: 'training' },
    ].filter((p) => !quick || p.level >= 44);
    const rows = [];
    let cpuRow = null;
    for (const p of plan) {
      const { page, context } = await openPage(browser);
      const base = p.activity === 'training' ? 3300 : 5000;
      const n = pollsFor(table.get(`${base} ${p.level}`));
      const { from } = await returningPupil(page, p.level, p.activity);
      let during;
      if (n * SLICE_MS >= 30000) {
        // The CPU of 20 seconds of this list's wait.
        during = async () => {
          await page.waitForTimeout(3000);
          cpuRow = await cpuOver(context, page, 20);
        };
      }
      const visible = await listVisible(page, from, p.activity === 'training' ? 20 : 40, during);
      rows.push({ ...p, n, nominal: n * SLICE_MS, visible });
      await context.close();
    }
    out.push('## List visible time against N slices', '',
             'A returning pupil\'s first list, left to time out (the level given at the control test; the training\'s base budget gives N = 1). Visible: from the frame that shows the whole list to the frame that replaces it, by the page\'s clock; nominal: N slices of 0.5 ms. The page paints every frame it draws before the next replaces it, so a list shorter than a frame of the display stays one frame (16.7 ms at 60 Hz).', '',
             '| level | activity | N | nominal | visible | error |', '|---|---|---|---|---|---|');
    for (const r of rows)
      out.push(`| ${r.level} | ${r.activity} | ${r.n} | ${fmt(r.nominal)} | ${fmt(r.visible)} | ${(r.visible - r.nominal >= 0 ? '+' : '') + (r.visible - r.nominal).toFixed(1)} ms |`);
    out.push('');

    out.push(...await listedRows(browser, table));

    // A page whose timers the browser held back: the main thread blocked
    // for 1.5 s while the list shows (what a hidden tab's slowed timers do).
    {
      const { page, context } = await openPage(browser);
      const n = pollsFor(table.get('5000 30'));
      const { from } = await returningPupil(page, 30, 'evaluation');
      const visible = await listVisible(page, from, 40, async () => {
        await page.evaluate(() => { const end = performance.now() + 1500; while (performance.now() < end); });
      });
      out.push('## A list while the page is held back', '',
               'Level 30, the page\'s main thread blocked for 1.5 s just after the list shows, as a hidden page\'s slowed timers would hold it: the list still times out on its schedule.', '',
               '| N | nominal | visible | error |', '|---|---|---|---|',
               `| ${n} | ${fmt(n * SLICE_MS)} | ${fmt(visible)} | ${(visible - n * SLICE_MS >= 0 ? '+' : '') + (visible - n * SLICE_MS).toFixed(1)} ms |`, '');
      await context.close();
    }

    out.push('## CPU of a 20-second list wait', '',
             'A CP list of 100,000 polls (level 0), 20 seconds of it, against the title screen waiting for a key: the page\'s main thread (Chrome DevTools Protocol, TaskDuration), its renderer process and every chromium process together (their CPU-time clocks), in per cent of one core.', '',
             '| wait | page\'s main thread | renderer process | all chromium processes |', '|---|---:|---:|---:|');
    const cells = (r) => `${r.main.toFixed(2)} % | ${r.renderer.toFixed(2)} % | ${r.all.toFixed(2)} %`;
    if (cpuRow) out.push(`| list of 100,000 polls, 20 s | ${cells(cpuRow)} |`);
    out.push(`| title screen, ${quick ? 3 : 10} s | ${cells(idleRow)} |`, '');
  } finally {
    await browser.close();
  }
  const size = fs.statSync(pagePath).size;
  const gz = zlib.gzipSync(fs.readFileSync(pagePath), { level: 9 }).length;
  out.push('## Size of the page', '', 'build/web/orbeline.html, the whole program in one file.', '',
           '| bytes | gzip -9 |', '|---|---|', `| ${size} (${(size / 1024).toFixed(0)} KiB) | ${gz} (${(gz / 1024).toFixed(0)} KiB) |`, '');
  process.stdout.write(out.join('\n'));
}

main().catch((e) => { console.error(e); process.exit(1); });
