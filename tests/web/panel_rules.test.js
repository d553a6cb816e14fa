// What the teacher's panel says (web/panel_rules.js), under Node: why the
// page is not kept for use without the network, whether the browser keeps
// the notebook, the last download, and when the button shows its dot.
'use strict';

process.env.TZ = 'Europe/Paris';
const test = require('node:test');
const assert = require('node:assert');
const rules = require('../../web/panel_rules.js');

const DAY = 24 * 60 * 60 * 1000;

test('the page says when it is not kept for use without the network, and why', () => {
  const cases = [
    [{ protocol: 'file:', secureContext: true, serviceWorker: true }, /ouverte depuis un fichier/],
    [{ protocol: 'http:', secureContext: false, serviceWorker: false }, /servie en http, sans https/],
    // A browser with no service worker here (a private window).
    [{ protocol: 'https:', secureContext: true, serviceWorker: false }, /ne le permet pas ici/],
    // Served over https, or from the machine itself: kept, nothing said.
    [{ protocol: 'https:', secureContext: true, serviceWorker: true }, /^$/],
    [{ protocol: 'http:', secureContext: true, serviceWorker: true }, /^$/],
  ];
  for (const [page, said] of cases) {
    const line = rules.offlineReason(page);
    assert.match(line, said, JSON.stringify(page));
    // One sentence.
    if (line) assert.match(line, /^Cette page n’est pas gardée pour servir sans réseau\u00a0: [^.]*\.$/);
  }
});

test('the button shows its dot once rows have waited a week for a download', () => {
  const stored = Date.UTC(2026, 9, 1, 8, 0, 0);
  const cases = [
    [null, stored + 30 * DAY, false],                 // nothing waits
    [stored, stored, false],
    [stored, stored + 7 * DAY - 1, false],
    [stored, stored + 7 * DAY, true],
    [stored, stored + 40 * DAY, true],
  ];
  for (const [since, now, due] of cases) {
    assert.strictEqual(rules.reminderDue(since, now), due, `${since} ${now}`);
    assert.strictEqual(rules.reminderLine(since, now) !== '', due);
  }
  assert.match(rules.reminderLine(stored, stored + 9 * DAY), /depuis 9 jours/);
});

test('the persistent storage and the last download, said', () => {
  assert.match(rules.persistLine(true), /a accepté de garder le carnet/);
  assert.match(rules.persistLine(false), /peut l’effacer s’il manque de place/);
  assert.match(rules.persistLine(null), /ne dit pas/);
  assert.strictEqual(rules.savedLine(Date.UTC(2026, 11, 30, 20, 50)),
                     'Dernier téléchargement du carnet\u00a0: le 30/12/2026 à 21:50.');
  assert.match(rules.savedLine(null), /pas encore été téléchargé/);
});

test('the count of rows and the import, said', () => {
  assert.strictEqual(rules.stateLine(true, 0), 'Le carnet est activé. 0 ligne gardée.');
  assert.strictEqual(rules.stateLine(false, 1), 'Le carnet est désactivé. 1 ligne gardée.');
  assert.strictEqual(rules.stateLine(true, 2), 'Le carnet est activé. 2 lignes gardées.');
  assert.strictEqual(rules.importLine({ added: 3, unreadable: 0 }), '3 ligne(s) ajoutée(s).');
  assert.strictEqual(rules.importLine({ added: 1, unreadable: 2 }),
                     '1 ligne(s) ajoutée(s), 2 ligne(s) illisible(s) laissée(s) de côté.');
});

// The report's period (the browser in Paris time): today, Monday to
// today, the school period since the last holidays that are over, the
// whole notebook.
test('the days of the report for each choice, from the browser\'s today', () => {
  const at = (text) => new Date(text).getTime();
  const cases = [
    // [choice, now, zone, from, to]
    ['tout', '2026-11-06T10:00:00+01:00', 'A', '', ''],
    ['jour', '2026-11-06T10:00:00+01:00', '', '2026-11-06', '2026-11-06'],
    // Just after midnight, and just before, in local time.
    ['jour', '2026-11-07T00:05:00+01:00', '', '2026-11-07', '2026-11-07'],
    ['jour', '2026-11-06T23:55:00+01:00', '', '2026-11-06', '2026-11-06'],
    ['semaine', '2026-11-06T10:00:00+01:00', '', '2026-11-02', '2026-11-06'],
    ['semaine', '2026-11-02T08:00:00+01:00', '', '2026-11-02', '2026-11-02'],
    // A Sunday, and a week across the new year and a change of month.
    ['semaine', '2026-11-08T18:00:00+01:00', '', '2026-11-02', '2026-11-08'],
    ['semaine', '2027-01-01T10:00:00+01:00', '', '2026-12-28', '2027-01-01'],
    // Across the change to summer time (Sunday 28 March 2027).
    ['semaine', '2027-03-31T10:00:00+02:00', '', '2027-03-29', '2027-03-31'],
    ['periode', '2026-09-20T10:00:00+02:00', 'A', '2026-09-01', '2026-09-20'],
    ['periode', '2026-11-02T08:00:00+01:00', 'B', '2026-11-02', '2026-11-02'],
    // During the Christmas holidays: the period that has just ended.
    ['periode', '2026-12-30T10:00:00+01:00', 'C', '2026-11-02', '2026-12-30'],
    ['periode', '2027-01-15T10:00:00+01:00', 'A', '2027-01-04', '2027-01-15'],
    // The winter holidays, zone by zone; no zone: the national ones only.
    ['periode', '2027-03-02T10:00:00+01:00', 'A', '2027-03-01', '2027-03-02'],
    ['periode', '2027-03-02T10:00:00+01:00', 'B', '2027-01-04', '2027-03-02'],
    ['periode', '2027-03-02T10:00:00+01:00', 'C', '2027-02-22', '2027-03-02'],
    ['periode', '2027-03-02T10:00:00+01:00', '', '2027-01-04', '2027-03-02'],
    ['periode', '2027-05-10T10:00:00+02:00', 'B', '2027-05-03', '2027-05-10'],
    // The next school year starts again at the start of the year.
    ['periode', '2027-09-20T10:00:00+02:00', 'A', '2027-09-01', '2027-09-20'],
    ['periode', '2028-03-10T10:00:00+01:00', 'A', '2028-03-06', '2028-03-10'],
    // Outside the calendar: since 1 September of that school year.
    ['periode', '2029-01-10T10:00:00+01:00', 'A', '2028-09-01', '2029-01-10'],
    ['periode', '2026-06-10T10:00:00+02:00', 'A', '2025-09-01', '2026-06-10'],
  ];
  for (const [choice, now, zone, from, to] of cases) {
    const period = rules.reportPeriod(choice, at(now), zone);
    assert.deepStrictEqual([period.from, period.to], [from, to], `${choice} ${now} ${zone}`);
  }
  // What the panel says of a school period: the holidays it follows and
  // the zone, or that the zone is missing, or that the calendar ends.
  assert.strictEqual(rules.reportPeriod('periode', at('2027-03-02T10:00:00+01:00'), 'A').line,
                     'Depuis la reprise après les vacances d’hiver, le 01/03/2027 (zone A).');
  assert.strictEqual(rules.reportPeriod('periode', at('2027-09-20T10:00:00+02:00'), 'C').line,
                     'Depuis la rentrée, le 01/09/2027 (zone C).');
  assert.match(rules.reportPeriod('periode', at('2027-03-02T10:00:00+01:00'), '').line,
               /^Depuis la reprise après les vacances de Noël, le 04\/01\/2027\. Choisissez la zone/);
  assert.match(rules.reportPeriod('periode', at('2029-01-10T10:00:00+01:00'), 'A').line,
               /ne va pas jusqu’à cette date\u00a0: le bilan part du 01\/09\/2028\.$/);
  assert.strictEqual(rules.reportPeriod('semaine', at('2026-11-06T10:00:00+01:00'), '').line, '');
});
