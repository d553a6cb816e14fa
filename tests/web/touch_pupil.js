// A robot pupil with no keyboard: it taps the page's on-screen keys, found
// by their accessible names, and taps the screen for the space bar, as a
// child on a tablet does. It reads the screen as the other robot does.
'use strict';

const { Pupil } = require('./pupil');

// The key a physical keyboard gives for each on-screen key's label.
const NAMED = { Enter: 'Entrée', Backspace: 'Effacer' };

// A touch device: touch on, a mobile viewport.
function touchDevice(width, height, deviceScaleFactor) {
  return { viewport: { width, height }, deviceScaleFactor, hasTouch: true, isMobile: true };
}

// Counts the page's keydown events, to show that none came.
function countKeyDowns() {
  window.__keyDowns = 0;
  window.addEventListener('keydown', () => { window.__keyDowns++; }, true);
}

class TouchPupil extends Pupil {
  // The space bar is a tap on the screen: no screen shows a key for it.
  constructor(page) {
    super(page);
    this.taps = 0;
  }
  key(label) { return this.page.getByRole('button', { name: label, exact: true }); }
  async tapKey(label) {
    await this.oneGesture(true);
    ++this.taps;
    await this.key(label).tap();
  }
  // On a "press a key" screen a tap soon after the screen appeared, or
  // after the tap before, is the same gesture; so is a tap on a key that
  // has just appeared soon after the tap before (web/touch.js,
  // ONE_GESTURE_MS): a pupil's next tap comes after that.
  async oneGesture(onKey = false) {
    await this.page.evaluate((onKey) => new Promise((done) => {
      const s = OrbelineKeys.state();
      const until = s.awaited === 1 ? Math.max(s.screenAt, s.lastTap)
                  : onKey ? Math.min(s.lastTap, s.keysAt) : -Infinity;
      setTimeout(done, Math.max(0, until + s.oneGestureMs + 20 - performance.now()));
    }), onKey);
  }
  async tapScreen() {
    await this.oneGesture();
    ++this.taps;
    await this.page.locator('#screen').tap();
  }
  // A tap on the black margin around the screen (or under it), which
  // answers as the screen does.
  async tapMargin() {
    await this.oneGesture();
    const at = await this.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const k = document.getElementById('keys');
      const keys = k.hidden ? null : k.getBoundingClientRect();
      const free = (x, y) => {
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return false;
        if (keys && x >= keys.left && x <= keys.right && y >= keys.top && y <= keys.bottom) return false;
        const e = document.elementFromPoint(x, y);
        return e === document.body || e === document.documentElement || (!!e && e.tagName === 'MAIN');
      };
      for (const [x, y] of [[2, innerHeight - 2], [innerWidth - 2, innerHeight - 2], [2, innerHeight / 2],
                            [innerWidth / 2, innerHeight - 2], [innerWidth / 2, 2], [2, 40]])
        if (free(x, y)) return [x, y];
      return null;
    });
    // The screen fills the whole window: no margin.
    if (!at) return false;
    ++this.taps;
    await this.page.touchscreen.tap(at[0], at[1]);
    return true;
  }
  async type(text) {
    for (const c of text) {
      if (c === ' ') await this.tapScreen();
      else await this.tapKey(NAMED[c] || c.toUpperCase());
    }
  }
  // On a "press a key" screen no key shows: the pupil taps the screen.
  async press(key) {
    const label = NAMED[key] || key.toUpperCase();
    if (await this.key(label).count() === 0) await this.tapScreen();
    else await this.tapKey(label);
  }
}

module.exports = { TouchPupil, touchDevice, countKeyDowns, NAMED };
