// A robot pupil with no keyboard: it taps the page's on-screen keys, found
// by their accessible names, and taps the screen for the space bar, as a
// child on a tablet does. It reads the screen as the other robot does.
'use strict';

const { Pupil } = require('./pupil');

// The key a physical keyboard gives for each on-screen key's label.
const NAMED = { ' ': 'Espace', Enter: 'Entrée', Backspace: 'Effacer' };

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
  // spaceOnScreen: the space bar is a tap on the screen, else the Espace key.
  constructor(page, spaceOnScreen = true) {
    super(page);
    this.spaceOnScreen = spaceOnScreen;
    this.taps = 0;
  }
  key(label) { return this.page.getByRole('button', { name: label, exact: true }); }
  async tapKey(label) {
    ++this.taps;
    await this.key(label).tap();
  }
  async tapScreen() {
    ++this.taps;
    await this.page.locator('#screen').tap();
  }
  async type(text) {
    for (const c of text) {
      if (c === ' ' && this.spaceOnScreen) await this.tapScreen();
      else await this.tapKey(NAMED[c] || c.toUpperCase());
    }
  }
  async press(key) { await this.tapKey(NAMED[key] || key.toUpperCase()); }
}

module.exports = { TouchPupil, touchDevice, countKeyDowns, NAMED };
