// A pupil on a French AZERTY keyboard, for the browser tests: the number
// row's keys sent with their real `key` and `code`, without Shift, at every
// screen that waits for a number. Shared by the Chromium and Firefox tests.
'use strict';

const assert = require('node:assert');
const { waitFor, dump, framesSince, frameCount } = require('./support');
const { Pupil, kindOf, readList, row } = require('./pupil');

// The French number row without Shift, as KeyboardEvent.key and .code.
const NUMBER_ROW = {
  1: { key: '&', code: 'Digit1' }, 2: { key: 'é', code: 'Digit2' },
  3: { key: '"', code: 'Digit3' }, 4: { key: "'", code: 'Digit4' },
  5: { key: '(', code: 'Digit5' }, 6: { key: '-', code: 'Digit6' },
  7: { key: 'è', code: 'Digit7' }, 8: { key: '_', code: 'Digit8' },
  9: { key: 'ç', code: 'Digit9' }, 0: { key: 'à', code: 'Digit0' },
};
// The letters of an AZERTY keyboard where they differ from QWERTY's keys.
const AZERTY_CODES = { a: 'KeyQ', q: 'KeyA', z: 'KeyW', w: 'KeyZ', m: 'Semicolon' };

function letter(c) {
  const lower = c.toLowerCase();
  return { key: c, code: AZERTY_CODES[lower] || 'Key' + lower.toUpperCase(),
           shiftKey: c !== lower };
}

// Whether the page prevented the browser's default action for a keydown
// (and a keyup after it, as a real key press has).
async function send(page, init) {
  return page.evaluate((i) => {
    const e = new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, i));
    const notPrevented = window.dispatchEvent(e);
    window.dispatchEvent(new KeyboardEvent('keyup', Object.assign({ bubbles: true }, i)));
    return !notPrevented;
  }, init);
}

async function sendAll(page, inits) {
  for (const init of inits) await send(page, init);
}

// The verdict among the frames shown since `from`: true for JUSTE.
async function verdictSince(page, from) {
  const until = Date.now() + 30000;
  for (;;) {
    for (const f of await framesSince(page, from)) {
      const k = kindOf({ rows: f.text.split('\n'), width: f.width, row: f.row });
      if (k === 'JUSTE' || k === 'FAUX') return k === 'JUSTE';
    }
    if (Date.now() > until) throw new Error('no verdict after the answer');
    await page.waitForTimeout(5);
  }
}

function digitsOf(number) {
  return String(number).split('').map((d) => NUMBER_ROW[d]);
}
const enter = { key: 'Enter', code: 'Enter' };

// The whole walk: each number screen answered with the number row only.
async function azertyWalk(page) {
  const pupil = new Pupil(page);
  await pupil.await('title');
  await sendAll(page, [letter('t')]);
  await pupil.await('splash');
  await sendAll(page, [{ key: ' ', code: 'Space' }]);
  await pupil.await('teacher');
  // - is the 6: no choice, the screen waits; ( is the 5.
  await sendAll(page, [NUMBER_ROW[6]]);
  await page.waitForTimeout(200);
  assert.strictEqual(kindOf(await pupil.screen()), 'teacher', '6 is no choice');
  await sendAll(page, [NUMBER_ROW[5]]);
  await pupil.await('intro');
  await pupil.leave('intro', ' ');
  await pupil.await('name');
  // Léa, with é from its key: the name keeps its letter, as a capital E.
  await sendAll(page, [letter('L'), NUMBER_ROW[2], letter('a')]);
  await waitFor(page, 'LEA typed', (s) => row(s, 2) === 'TON NOM: LEA');
  await sendAll(page, [enter]);
  await pupil.await('used before');
  await sendAll(page, [letter('o'), letter('u'), letter('i'), enter]);
  await pupil.await('control');
  // Level 21: é then &.
  await sendAll(page, digitsOf(21));
  await waitFor(page, 'the level typed', (s) => row(s, 11) === 'AU TEST DE CONTROLE: 21');
  await sendAll(page, [enter]);
  await pupil.await('activity menu');
  // " is the 3, no activity: the menu is drawn again; é is the 2.
  await sendAll(page, [NUMBER_ROW[3]]);
  await page.waitForTimeout(200);
  assert.strictEqual(kindOf(await pupil.screen()), 'activity menu');
  await sendAll(page, [NUMBER_ROW[2]]);
  // Ten training trials, each number typed with the number row.
  let right = 0;
  for (let trial = 0; trial < 10; ++trial) {
    let cue = null;
    await waitFor(page, 'a complete list of 20', (s) => (cue = readList(s, 20)) !== null);
    await sendAll(page, [{ key: ' ', code: 'Space' }]);
    await pupil.await('answer');
    await sendAll(page, digitsOf(cue));
    const s = await waitFor(page, `${cue} typed`, (t) => row(t, 2) === String(cue));
    assert.strictEqual(row(s, 1), 'TON NUMERO :', dump(s));
    const from = await frameCount(page);
    await sendAll(page, [enter]);
    if (await verdictSince(page, from)) ++right;
  }
  await pupil.await('continue');
  await sendAll(page, [letter('n'), letter('o'), letter('n'), enter]);
  await pupil.await('next step');
  assert.strictEqual(row(await pupil.screen(), 5), "1  LEA, C 'EST ENCORE A TOI");
  // ' is the 4: drawn again; é is the 2, a new pupil.
  await sendAll(page, [NUMBER_ROW[4]]);
  await page.waitForTimeout(200);
  assert.strictEqual(kindOf(await pupil.screen()), 'next step');
  await sendAll(page, [NUMBER_ROW[2]]);
  await pupil.await('intro');
  return { right };
}

// The keys the page takes from the browser, and those it leaves to it.
const TAKEN = [
  { key: ' ', code: 'Space' }, { key: 'a', code: 'KeyQ' }, { key: 'A', code: 'KeyQ', shiftKey: true },
  NUMBER_ROW[1], NUMBER_ROW[2], NUMBER_ROW[3], NUMBER_ROW[4], NUMBER_ROW[5], NUMBER_ROW[6],
  NUMBER_ROW[7], NUMBER_ROW[8], NUMBER_ROW[9], NUMBER_ROW[0],
  { key: '1', code: 'Digit1', shiftKey: true }, { key: '!', code: 'Slash' },
  { key: '§', code: 'Slash', shiftKey: true }, { key: 'ù', code: 'Quote' },
  { key: 'ê', code: 'KeyE' },
  { key: 'Enter', code: 'Enter' }, { key: 'Enter', code: 'NumpadEnter', shiftKey: true },
  { key: 'Backspace', code: 'Backspace' }, { key: 'Escape', code: 'Escape' },
  { key: 'ArrowLeft', code: 'ArrowLeft' },
  // AltGr's characters: as Linux reports it, as Windows does (Ctrl+Alt).
  { key: '@', code: 'Digit0', modifierAltGraph: true },
  { key: '#', code: 'Digit3', modifierAltGraph: true },
  { key: '{', code: 'Digit4', ctrlKey: true, altKey: true, modifierAltGraph: true },
  { key: '[', code: 'Digit5', ctrlKey: true, altKey: true },
];
const LEFT = [
  { key: 'Tab', code: 'Tab' }, { key: 'Tab', code: 'Tab', shiftKey: true },
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((n) => ({ key: 'F' + n, code: 'F' + n })),
  { key: 'ArrowUp', code: 'ArrowUp' }, { key: 'ArrowDown', code: 'ArrowDown' },
  { key: 'ArrowRight', code: 'ArrowRight' }, { key: 'Home', code: 'Home' },
  { key: 'End', code: 'End' }, { key: 'PageUp', code: 'PageUp' },
  { key: 'PageDown', code: 'PageDown' }, { key: 'Insert', code: 'Insert' },
  { key: 'Delete', code: 'Delete' },
  // Alt with a letter or a digit: the browser's menus and tabs.
  { key: 'a', code: 'KeyQ', altKey: true }, { key: 'f', code: 'KeyF', altKey: true },
  { key: 'd', code: 'KeyD', altKey: true }, { key: '&', code: 'Digit1', altKey: true },
  { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, { key: 'F4', code: 'F4', altKey: true },
  { key: 'Enter', code: 'Enter', altKey: true },
  // Ctrl with anything: copy, paste, undo, select all, tabs, zoom...
  ...'acvzxhmrwtlfpsnoq'.split('').map((k) => ({ key: k, code: 'Key' + k.toUpperCase(),
                                                  ctrlKey: true })),
  { key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true },
  { key: 'Tab', code: 'Tab', ctrlKey: true }, { key: 'PageDown', code: 'PageDown', ctrlKey: true },
  { key: '+', code: 'Equal', ctrlKey: true }, { key: 'à', code: 'Digit0', ctrlKey: true },
  { key: 'Backspace', code: 'Backspace', ctrlKey: true },
  // Ctrl+Alt with a letter or a digit, the system key, dead keys, lone modifiers.
  { key: 'a', code: 'KeyQ', ctrlKey: true, altKey: true },
  { key: '1', code: 'Digit1', ctrlKey: true, altKey: true },
  { key: 'c', code: 'KeyC', metaKey: true },
  { key: 'Dead', code: 'BracketLeft' }, { key: 'Shift', code: 'ShiftLeft', shiftKey: true },
  { key: 'Control', code: 'ControlLeft', ctrlKey: true }, { key: 'Alt', code: 'AltLeft', altKey: true },
  { key: 'AltGraph', code: 'AltRight', modifierAltGraph: true },
];

async function checkTakenAndLeft(page) {
  const wrong = [];
  for (const k of TAKEN) if (!(await send(page, k))) wrong.push('left, not taken: ' + JSON.stringify(k));
  for (const k of LEFT) if (await send(page, k)) wrong.push('taken, not left: ' + JSON.stringify(k));
  assert.deepStrictEqual(wrong, []);
}

module.exports = { NUMBER_ROW, send, sendAll, azertyWalk, checkTakenAndLeft, TAKEN, LEFT };
