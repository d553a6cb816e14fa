// A robot pupil that reads the page's text copy of the screen: which screen
// it is, the cue and the list, the verdict; and types as a pupil would.
'use strict';

const { waitFor, framesSince, frameCount, trimEnd, screen } = require('./support');

function row(s, n) { return trimEnd(s.rows[n - 1] || ''); }
function blank(s) { return s.rows.every((r) => r.trim() === ''); }

// Which screen the text copy shows.
// The one classifier of every robot, the C++ ones included:
// tests/support/screens.txt (its format is described there).
const screenRules = require('node:fs')
  .readFileSync(require('node:path').join(__dirname, '..', 'support', 'screens.txt'), 'utf8')
  .split('\n').filter((line) => line !== '' && !line.startsWith('#'))
  .map((line) => { const [kind, columns, ...conditions] = line.split('\t'); return { kind, columns, conditions }; });

function holds(condition, s) {
  // The page's text copy has no colours: a cue is never seen here.
  if (condition === 'cue') return false;
  if (condition[0] === '@') return s.row === Number(condition.slice(1));
  const op = condition.search(/[=^~]/);
  const text = condition.slice(op + 1);
  const shown = row(s, Number(condition.slice(0, op)));
  if (condition[op] === '=') return shown === text;
  if (condition[op] === '^') return shown.startsWith(text);
  return shown.includes(text);
}

function kindOf(s) {
  for (const rule of screenRules) {
    if (rule.columns !== 'any' && Number(rule.columns) !== s.width) continue;
    if (rule.conditions.every((c) => holds(c, s))) return rule.kind;
  }
  return blank(s) ? 'blank' : 'other';
}

// The items of a row: digits, a blank, a full stop, then the word up to the
// next item's number (whose sign blank belongs to it).
function itemsOf(text) {
  const starts = [];
  for (let i = 0; i < text.length;) {
    if (!/[0-9]/.test(text[i])) { ++i; continue; }
    let end = i;
    while (end < text.length && /[0-9]/.test(text[end])) ++end;
    if (end + 1 < text.length && text[end] === ' ' && text[end + 1] === '.') {
      starts.push({ at: i > 0 ? i - 1 : i, wordAt: end + 2, number: Number(text.slice(i, end)) });
      i = end + 2;
    } else {
      i = end;
    }
  }
  return starts.map((st, k) => {
    const end = k + 1 < starts.length ? starts[k + 1].at : text.length;
    const from = Math.min(st.wordAt, end);
    return { number: st.number, word: trimEnd(text.slice(from, end)), wordEnd: end };
  });
}

// The cue's number when the whole list of `size` shows, else null. The cue
// is on row 2 (or 1) from column 12, framed by a blank on either side.
function readList(s, size) {
  for (const cueRow of [2, 1]) {
    const line = s.rows[cueRow - 1] || '';
    if (line[10] !== ' ' || line[11] === ' ' || line[11] === undefined) continue;
    const word = trimEnd(line.slice(11));
    const numbers = new Set();
    const exact = [], covered = [], moved = [];
    s.rows.slice(0, 24).forEach((text, i) => {
      if (i + 1 === cueRow) return;
      for (const item of itemsOf(text)) {
        if (item.number < 1 || item.number > size) continue;
        numbers.add(item.number);
        if (item.word === word) exact.push(item.number);
        else if (item.word && item.word.length + 1 === word.length && word.startsWith(item.word) &&
                 item.wordEnd === 19) covered.push(item.number);
        else if (!item.word) moved.push(item.number);
      }
    });
    if (numbers.size !== size) continue;
    if (exact.length === 1) return exact[0];
    if (!exact.length && covered.length === 1) return covered[0];
    if (!exact.length && !covered.length && moved.length === 1) return moved[0];
  }
  return null;
}

class Pupil {
  constructor(page) { this.page = page; }

  async await(kind, limitMs) {
    return waitFor(this.page, `the ${kind} screen`, (s) => kindOf(s) === kind, limitMs);
  }
  async type(text) { await this.page.keyboard.type(text); }
  async press(key) { await this.page.keyboard.press(key); }
  // A key on a screen that drops what was typed before it (the intro): one
  // that lands as its frame goes out counts as typed ahead (a robot is that
  // quick on a loaded machine), so press again while the screen stays.
  async leave(kind, text) {
    for (let press = 1; ; ++press) {
      await this.type(text);
      try {
        await waitFor(this.page, `another screen than the ${kind}`, (s) => kindOf(s) !== kind, 2000);
        return;
      } catch (e) {
        if (press === 10) throw e;
      }
    }
  }

  async startUpTo(limit) {
    await this.await('title');
    await this.type(' ');
    await this.await('splash');
    await this.type(' ');
    await this.await('teacher');
    await this.type(limit);
    await this.await('intro');
  }

  // ... and on through the intro, up to the name field.
  async startUpToName(limit) {
    await this.startUpTo(limit);
    await this.leave('intro', ' ');
    await this.await('name');
  }

  // From the results of an evaluation: on to a training set of 10 trials,
  // each answered right, NON at the end of the set, and the way out (3);
  // the verdicts of the 10 trials, once the page shows its ending line.
  async trainOneSetThenLeave() {
    await this.press('Enter');
    await this.await('next step');
    await this.type('1');
    await this.await('activity menu');
    await this.type('2');
    const verdicts = [];
    for (let trial = 1; trial <= 10; ++trial) verdicts.push((await this.answerTrial(20, true)).judgedRight);
    await this.await('continue');
    await this.type('NON');
    await this.press('Enter');
    await this.await('next step');
    await this.type('3');
    await this.page.waitForSelector('#ending:not([hidden])', { timeout: 10000 });
    return verdicts;
  }

  // From the intro: the name, then OUI and a control-test level or NON and
  // a school class, up to the activity menu.
  async signIn(name, usedBefore, screen, answer) {
    await this.await('intro');
    await this.leave('intro', ' ');
    await this.await('name');
    await this.type(name);
    await this.press('Enter');
    await this.await('used before');
    await this.type(usedBefore);
    await this.press('Enter');
    await this.await(screen);
    await this.type(answer);
    await this.press('Enter');
    await this.await('activity menu');
  }
  async signInNew(name, schoolClass) { await this.signIn(name, 'non', 'class', schoolClass); }
  async signInReturning(name, level) { await this.signIn(name, 'oui', 'control', String(level)); }

  // One trial: the list read, space at once, the number typed; returns the
  // cue's number and the verdict seen (from the recorded frames).
  async answerTrial(size, right, whileJudged) {
    let cue = null;
    await waitFor(this.page, `a complete list of ${size}`, (s) => (cue = readList(s, size)) !== null);
    await this.type(' ');
    await this.await('answer');
    const from = await frameCount(this.page);
    await this.type(String(right ? cue : 1));
    await this.press('Enter');
    if (whileJudged) await whileJudged();
    let verdict = null;
    const until = Date.now() + 30000;
    while (verdict === null) {
      for (const f of await framesSince(this.page, from)) {
        const k = kindOf({ rows: f.text.split('\n'), width: f.width, row: f.row });
        if (k === 'JUSTE' || k === 'FAUX') { verdict = k === 'JUSTE'; break; }
      }
      if (verdict === null) {
        if (Date.now() > until) throw new Error('no verdict after the answer');
        await this.page.waitForTimeout(5);
      }
    }
    return { cue, judgedRight: verdict };
  }

  async screen() { return screen(this.page); }
}

module.exports = { Pupil, kindOf, readList, row };
