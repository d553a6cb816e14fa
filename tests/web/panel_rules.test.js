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
