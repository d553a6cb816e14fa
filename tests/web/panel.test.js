// The teacher's panel as a class uses it: nothing acts on the rows before
// they are read; two tabs work on the one store; a French spreadsheet's
// Windows-1252 file; the report after an import; nothing reaches the
// program while the panel is open and a list stands still; on a touch
// device the button opens only when held; the panel says when the page is
// not kept offline, whether the browser keeps the notebook and when it was
// last downloaded, and the button shows a dot once rows waited a week.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { launch, openPage, openDevice, pageUrl, waitFor, dump } = require('./support');
const { Pupil, kindOf, readList } = require('./pupil');
const { HEADER, openPanel, until, expectState, closePanel, exportText, appendRows,
        trialRow } = require('./teacher');
const { serve } = require('./serve');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orbeline-panel-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));
function file(name, bytes) {
  const p = path.join(dir, name);
  fs.writeFileSync(p, bytes);
  return p;
}
const bilan = (name) => `2026-10-01T09:00:00+02:00;X;${name};CP;bilan;;;;;;;;;0;7`;

// Three rows stored, and the panel closed again.
async function threeRows(page) {
  await appendRows(page, [trialRow('ANA', 1), trialRow('ANA', 2), trialRow('ANA', 3)]);
  const panel = await openPanel(page);
  await expectState(page, panel, /3 lignes gardées\./);
  await closePanel(page, panel);
}

test('while the rows are read, an import waits for them and adds its row; no download starts', async () => {
  const { page, context, errors } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    await threeRows(page);
    // Another tab holds the store a while: this one's reading waits.
    const holder = await context.newPage();
    await holder.goto(pageUrl);
    await holder.evaluate(() => new Promise((held) => {
      const r = indexedDB.open('orbeline-carnet', 1);
      r.onsuccess = () => {
        const rows = r.result.transaction('lignes', 'readwrite').objectStore('lignes');
        const spin = () => { if (!window.released) rows.get(0).onsuccess = spin; };
        spin();
        held();
      };
    }));
    await page.reload();
    await new Pupil(page).await('title');
    const panel = await openPanel(page);
    assert.strictEqual(await panel.locator('#etat').textContent(), 'Lecture du carnet…');
    assert.strictEqual(await panel.locator('#exporter').isDisabled(), true, 'a download of no rows');
    assert.strictEqual(await panel.locator('#importer').isDisabled(), true);
    await panel.locator('#fichier').setInputFiles(file('un.csv', HEADER + '\n' + bilan('BOB') + '\n'));
    await holder.evaluate(() => { window.released = true; });
    await expectState(page, panel, /4 lignes gardées\./);
    const exported = await exportText(page, panel);
    assert.strictEqual((exported.match(/;ANA;/g) || []).length, 3, exported);
    assert.match(exported, /;BOB;/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// With BroadcastChannel, and without (Safari before 15.4).
for (const [how, scripts] of [['', []], [' (no BroadcastChannel)', ['delete window.BroadcastChannel']]]) {
test(`two tabs work on the one store: each shows, downloads and keeps the other's rows${how}`, async () => {
  const { page, context, errors } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                                     pageUrl, scripts);
  for (const script of scripts) await context.addInitScript(script);
  try {
    await new Pupil(page).await('title');
    // This tab opened before the pupils played in the other one.
    const panel = await openPanel(page);
    await panel.locator('#actif').check();
    await expectState(page, panel, /0 ligne gardée\./);
    const other = await context.newPage();
    await other.goto(pageUrl);
    await new Pupil(other).await('title');
    await appendRows(other, [trialRow('ANA', 1), trialRow('ANA', 2)]);
    await expectState(page, panel, /2 lignes gardées\./);
    assert.strictEqual(((await exportText(page, panel)).match(/;ANA;/g) || []).length, 2);
    // An import here keeps them, and the other tab shows its row.
    await panel.locator('#fichier').setInputFiles(file('deux.csv', HEADER + '\n' + bilan('BOB') + '\n'));
    await expectState(page, panel, /3 lignes gardées\./);
    const otherPanel = await openPanel(other);
    await expectState(other, otherPanel, /3 lignes gardées\./);
    // A row played here, with the panel closed, shows there.
    await closePanel(page, panel);
    await appendRows(page, [trialRow('CLEO', 1)]);
    await expectState(other, otherPanel, /4 lignes gardées\./);
    const all = await exportText(other, otherPanel);
    assert.deepStrictEqual(all.split('\n').slice(1, -1).map((l) => l.split(';')[2]),
                           ['ANA', 'ANA', 'BOB', 'CLEO']);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
}

// "CSV (point-virgule)" of a French spreadsheet: Windows-1252, CRLF. The
// report is open during the import, and then shows the new rows.
test('a spreadsheet\'s Windows-1252 file is read as the native reader does; the report shows it', async () => {
  const { page, context, errors } = await openPage(browser, { width: 1400, height: 850 });
  try {
    await new Pupil(page).await('title');
    await threeRows(page);
    const panel = await openPanel(page);
    await panel.locator('#bilan').click();
    const report = panel.frameLocator('#rapport');
    await report.locator('table.classe').waitFor();
    assert.strictEqual(await report.locator('table.classe tbody tr').count(), 1);
    const latin = Buffer.concat([Buffer.from(HEADER + '\r\n2026-10-01T09:00:00+02:00;X;L'),
                                 Buffer.from([0xe9]), Buffer.from('a;CP;bilan;;;;;;;;;0;7\r\n')]);
    await panel.locator('#fichier').setInputFiles(file('calc.csv', latin));
    await expectState(page, panel, /4 lignes gardées\./);
    const exported = await exportText(page, panel);
    assert.match(exported, /;Léa;CP;bilan;/);
    assert.doesNotMatch(exported, /\ufffd/);
    await until(page, 'the report with the imported pupil', async () =>
      (await report.locator('table.classe tbody tr').count()) === 2);
    assert.match(await report.locator('body').textContent(), /Léa/);
    assert.ok(await panel.locator('#imprimer').isVisible());
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('while the panel is open a click on the screen reaches nothing, and a list stands still', async () => {
  const { page, context, errors } = await openPage(browser, { width: 1400, height: 850 });
  try {
    const pupil = new Pupil(page);
    await pupil.await('title');
    const panel = await openPanel(page);
    // The left of the screen shows beside the panel: a click and a key there.
    await page.mouse.click(60, 300);
    await page.mouse.click(60, 300);
    await page.waitForTimeout(800);
    assert.strictEqual(kindOf(await pupil.screen()), 'title', 'a click reached the program');
    await closePanel(page, panel);

    await pupil.startUpTo('5');
    // Level 30: a list of 4239 polls, 2.1 s.
    await pupil.signInReturning('banc', 30);
    await pupil.type('1');
    await waitFor(page, 'a complete list', (s) => readList(s, 40) !== null);
    const during = await openPanel(page);
    // Twice the list's time behind the panel, a click on the screen too.
    await page.mouse.click(60, 300);
    await page.waitForTimeout(4300);
    const behind = await pupil.screen();
    assert.notStrictEqual(readList(behind, 40), null, dump(behind));
    assert.strictEqual(await page.isVisible('#notice'), false, 'a notice behind the panel');
    await closePanel(page, during);
    // The list again, then its end by itself: the click was dropped.
    const answer = await waitFor(page, 'the answer screen', (s) => kindOf(s) === 'answer');
    assert.strictEqual(kindOf(answer), 'answer');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('on a touch device a tap on the teacher\'s button opens nothing; a press held a second does', async () => {
  const { page, context, errors } = await openDevice(browser, {
    viewport: { width: 1080, height: 810 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  try {
    await new Pupil(page).await('title');
    const box = await page.locator('#enseignant').boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    // A child's taps in passing, one and then two.
    await page.touchscreen.tap(at.x, at.y);
    await page.touchscreen.tap(at.x, at.y);
    await page.touchscreen.tap(at.x, at.y);
    await page.waitForTimeout(1500);
    assert.strictEqual(await page.locator('#panneau').count(), 0, 'a tap opened the panel');
    // Held, the ring shows it filling; let go early, nothing opens.
    const cdp = await context.newCDPSession(page);
    const touch = (type) => cdp.send('Input.dispatchTouchEvent',
                                     { type, touchPoints: type === 'touchEnd' ? [] : [at] });
    await touch('touchStart');
    await page.waitForSelector('#enseignant .anneau', { state: 'visible' });
    await page.waitForTimeout(300);
    await touch('touchEnd');
    await page.waitForSelector('#enseignant .anneau', { state: 'hidden' });
    await page.waitForTimeout(1200);
    assert.strictEqual(await page.locator('#panneau').count(), 0, 'a short press opened the panel');
    // Held on: the panel opens, without the finger lifted.
    await touch('touchStart');
    await page.waitForSelector('#panneau', { timeout: 5000 });
    await touch('touchEnd');
    await page.frameLocator('#panneau').locator('#etat').waitFor();
    // Taps on what shows of the screen beside the panel reach nothing.
    const screenBox = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(screenBox.x + 40, screenBox.y + screenBox.height / 2);
    await page.touchscreen.tap(screenBox.x + 40, screenBox.y + screenBox.height / 2);
    await page.waitForTimeout(800);
    assert.strictEqual(kindOf(await new Pupil(page).screen()), 'title', 'a tap reached the program');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the panel says why the page is not kept offline: opened from a file, served over http', async () => {
  const { page, context } = await openPage(browser);
  try {
    await new Pupil(page).await('title');
    const panel = await openPanel(page);
    assert.match(await panel.locator('#horsligne').textContent(),
                 /^Cette page n’est pas gardée pour servir sans réseau\u00a0: elle est ouverte depuis un fichier/);
  } finally {
    await context.close();
  }
  // A school server by name, over plain http: no secure context, so no
  // service worker.
  const server = await serve();
  const school = await chromium.launch({
    executablePath: process.env.ORBELINE_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-extensions',
           '--host-resolver-rules=MAP ecole.test 127.0.0.1'] });
  try {
    const url = server.url.replace('127.0.0.1', 'ecole.test');
    const { page } = await openDevice(school, { viewport: { width: 1280, height: 800 } }, url);
    await new Pupil(page).await('title');
    const panel = await openPanel(page);
    assert.match(await panel.locator('#horsligne').textContent(), /elle est servie en http, sans https/);
  } finally {
    await school.close();
    await server.close();
  }
  // From the machine itself (a secure context), its service worker kept:
  // nothing said.
  const local = await serve();
  const { page: served, context: servedContext } =
      await openDevice(browser, { viewport: { width: 1280, height: 800 } }, local.url);
  try {
    await new Pupil(served).await('title');
    const panel = await openPanel(served);
    assert.strictEqual(await panel.locator('#horsligne').isVisible(), false);
  } finally {
    await servedContext.close();
    await local.close();
  }
});

// The browser's answer to the request for persistent storage, given.
function persistence(granted) {
  return `navigator.storage.persisted = async () => false;
          navigator.storage.persist = async () => { window.askedToKeep = (window.askedToKeep || 0) + 1;
                                                   return ${granted}; };`;
}

test('the notebook on, the browser is asked to keep it; the panel says its answer', async () => {
  for (const [granted, said] of [[true, /a accepté de garder le carnet/],
                                 [false, /peut l’effacer s’il manque de place/]]) {
    const { page, context, errors } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                                       pageUrl, [persistence(granted)]);
    try {
      await new Pupil(page).await('title');
      assert.strictEqual(await page.evaluate(() => window.askedToKeep || 0), 0, 'asked while off');
      const panel = await openPanel(page);
      await panel.locator('#actif').check();
      await until(page, 'the answer said', async () => said.test(await panel.locator('#garde').textContent()));
      assert.strictEqual(await page.evaluate(() => window.askedToKeep), 1);
      // On from the start: asked as the page opens.
      await page.reload();
      await new Pupil(page).await('title');
      await until(page, 'asked again', async () => (await page.evaluate(() => window.askedToKeep || 0)) === 1);
      assert.deepStrictEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('the last download is said; rows a week without one put a dot on the button', async () => {
  const { page, context, errors } = await openDevice(browser,
    { viewport: { width: 1280, height: 800 }, timezoneId: 'Europe/Paris' });
  const DAY = 24 * 60 * 60 * 1000;
  const start = new Date('2026-10-01T09:00:00+02:00').getTime();
  const dot = () => page.evaluate(() => {
    const b = document.getElementById('enseignant');
    return b.classList.contains('rappel') &&
        getComputedStyle(b, '::after').backgroundColor !== 'rgba(0, 0, 0, 0)';
  });
  async function on(day) {
    await page.clock.setFixedTime(start + day * DAY);
    await page.reload();
    await new Pupil(page).await('title');
  }
  try {
    await on(0);
    await threeRows(page);
    let panel = await openPanel(page);
    assert.match(await panel.locator('#sauve').textContent(), /pas encore été téléchargé/);
    await closePanel(page, panel);
    await on(6);
    assert.strictEqual(await dot(), false, 'a dot after six days');
    await on(8);
    assert.strictEqual(await dot(), true, 'no dot after eight days');
    // A dot only: the pupils see no words.
    assert.strictEqual(await page.textContent('#enseignant'), 'Enseignant');
    panel = await openPanel(page);
    assert.match(await panel.locator('#rappel').textContent(), /attendent depuis 8 jours/);
    await exportText(page, panel);
    assert.strictEqual(await panel.locator('#sauve').textContent(),
                       'Dernier téléchargement du carnet\u00a0: le 09/10/2026 à 09:00.');
    assert.strictEqual(await panel.locator('#rappel').isVisible(), false);
    await closePanel(page, panel);
    assert.strictEqual(await dot(), false, 'a dot after the download');
    // Nothing new for a month: no dot; a new row, a week later: the dot.
    await on(40);
    assert.strictEqual(await dot(), false, 'a dot with nothing new');
    await appendRows(page, [trialRow('BOB', 1)]);
    panel = await openPanel(page);
    await expectState(page, panel, /4 lignes gardées\./);
    await closePanel(page, panel);
    await on(46);
    assert.strictEqual(await dot(), false);
    await on(47);
    assert.strictEqual(await dot(), true);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The report of a period: today, this week, this school period (the zone
// asked for and kept in this browser) or everything; another choice while
// the report is shown changes it at once.
test('the period chosen above "Voir le bilan" is the period the report covers', async () => {
  const { page, context, errors } = await openDevice(browser,
    { viewport: { width: 1400, height: 850 }, timezoneId: 'Europe/Paris' });
  const row = (date, name) => `${date};S-${name};${name};CP;entrainement;1;colonne;20;3;3;oui;19,51;1,00;5;5`;
  try {
    // Friday 6 November 2026, the first week after the Toussaint holidays.
    await page.clock.setFixedTime(new Date('2026-11-06T10:00:00+01:00'));
    await page.reload();
    await new Pupil(page).await('title');
    const panel = await openPanel(page);
    await panel.locator('#fichier').setInputFiles(file('periode.csv', [HEADER,
      row('2026-08-30T09:00:00+02:00', 'DAVID'), row('2026-10-12T09:00:00+02:00', 'BOB'),
      row('2026-11-02T09:00:00+01:00', 'ANA'), row('2026-11-06T09:00:00+01:00', 'CLEO'), ''].join('\n')));
    await expectState(page, panel, /4 lignes gardées\./);
    const report = panel.frameLocator('#rapport');
    const shown = async () => ({
      period: await report.locator('p.periode').first().textContent(),
      pupils: await report.locator('table.classe tbody td:first-child').allTextContents(),
    });
    // Tout by default; the zone is not asked.
    assert.strictEqual(await panel.locator('input[value="tout"]').isChecked(), true);
    assert.strictEqual(await panel.locator('#zone').isVisible(), false);
    await panel.locator('#bilan').click();
    await report.locator('table.classe').waitFor();
    assert.deepStrictEqual(await shown(),
                           { period: 'Période : tout le carnet.', pupils: ['ANA', 'BOB', 'CLEO', 'DAVID'] });
    const cases = [
      ['jour', { period: 'Période : le 06/11/2026.', pupils: ['CLEO'] }],
      ['semaine', { period: 'Période : du 02/11/2026 au 06/11/2026.', pupils: ['ANA', 'CLEO'] }],
      ['periode', { period: 'Période : du 02/11/2026 au 06/11/2026.', pupils: ['ANA', 'CLEO'] }],
      ['tout', { period: 'Période : tout le carnet.', pupils: ['ANA', 'BOB', 'CLEO', 'DAVID'] }],
    ];
    for (const [choice, expected] of cases) {
      await panel.locator(`input[value="${choice}"]`).check();
      let now;
      await until(page, () => `the report of ${choice} (it shows ${JSON.stringify(now)})`,
        async () => JSON.stringify(now = await shown()) === JSON.stringify(expected));
      assert.strictEqual(await panel.locator('#zone').isVisible(), choice === 'periode', choice);
      if (choice === 'periode') {
        assert.match(await panel.locator('#calendrier').textContent(),
                     /^Depuis la reprise après les vacances de la Toussaint, le 02\/11\/2026\. Choisissez la zone/);
        await panel.locator('#zone').selectOption('B');
        await until(page, 'the zone said', async () =>
          /\(zone B\)\.$/.test(await panel.locator('#calendrier').textContent()));
      }
    }
    // Chosen before the report is shown, it is the report's; the zone is
    // kept in this browser.
    await closePanel(page, panel);
    const again = await openPanel(page);
    assert.strictEqual(await again.locator('input[value="tout"]').isChecked(), true);
    await again.locator('input[value="jour"]').check();
    await again.locator('#bilan').click();
    const second = again.frameLocator('#rapport');
    await second.locator('table.classe').waitFor();
    assert.deepStrictEqual(await second.locator('table.classe tbody td:first-child').allTextContents(), ['CLEO']);
    await again.locator('input[value="periode"]').check();
    assert.strictEqual(await again.locator('#zone').inputValue(), 'B');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
