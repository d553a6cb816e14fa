// The page's layout and its on-screen keys (styled in web/touch.css): the
// screen and the keys share the window; each key is a button whose press
// goes to the program as the same key a physical keyboard gives, through the
// same key table. Only the keys the screen accepts show (the program says
// what it awaits: web/web_platform.cpp), so the screen is as large as it can
// be: none during a list or on a "press a key" screen (a tap anywhere is the
// space bar), the digits for a menu, the digits with Effacer and Entrée for
// a number, the letters and digits for a name, OUI/NON or the class (the
// signs behind a key of their own). Shown once the page sees a touch, a pen
// or a coarse pointer, or when the teacher asks (?clavier=oui in the
// address, or OrbelineKeys.show(true)); hidden (?clavier=non, or the
// teacher's choice) only while a physical key has been seen, so that a
// tablet without a keyboard never stays without keys.
var OrbelineKeys = (function () {
  'use strict';
  // Keys at least 44 CSS pixels each way (the smallest target tablet makers
  // advise), 4 apart; where the window is too narrow for a row of them,
  // they keep that height.
  var GAP = 4;
  var MIN_PITCH = 44 + GAP;
  var MAX_PITCH = 88;
  // A tap on a "press a key" screen this soon after the screen appeared or
  // after the tap before is the same gesture (a double tap), counted once.
  var ONE_GESTURE_MS = 400;

  // What the program awaits, in console/platform.hpp's order (Awaited).
  var NOTHING = 0, KEY = 1, DIGIT = 2, NUMBER = 3, TEXT = 4, LIST = 5;
  var ERASE = ['Effacer', 'Backspace'], ENTER = ['Entr\u00e9e', 'Enter'];
  var SIGNS = '?;:=<>@';
  // [label, key, width in keys] where a key is not one character. The
  // signs' key shows them in place of the digits' row, and back.
  function wide(k, span) { return [k[0], k[1], span]; }
  var TOGGLE = 'toggle';
  // Each kind's arrangements: the layout takes the one that leaves the
  // largest screen (then the largest keys).
  var SETS = {};
  SETS[DIGIT] = [['1234567890'], ['123', '456', '789', [[null, null, 1], '0']]];
  SETS[NUMBER] = [['1234567890', [wide(ERASE, 5), wide(ENTER, 5)]],
                  ['123', '456', '789', [wide(ERASE, 1), '0', wide(ENTER, 1)]]];
  SETS[TEXT] = [['1234567890', 'AZERTYUIOP', 'QSDFGHJKLM',
                 ['W', 'X', 'C', 'V', 'B', 'N', ['?;:', TOGGLE, 1], wide(ERASE, 1.5), wide(ENTER, 1.5)]]];

  var canvas = document.getElementById('screen');
  var board = document.getElementById('keys');
  var buttons = [];             // { button, row, column, span }
  var built = null;             // the rows the buttons are for
  var signs = false;            // the signs' row shows in place of the digits
  var awaited = KEY;
  var screenAt = 0;             // when the screen now shown appeared
  var lastTap = -Infinity;
  var touchSeen = false;
  var physicalSeen = false;
  var ended = false;
  var ready = false;            // the program's fit can be asked
  var area = { x: 0, y: 0, w: 1, h: 1 };
  var sideways = false;

  var wanted = /[?&]clavier=([a-z]+)/i.exec(window.location.search);
  // Else the teacher's choice in the panel, kept in this browser.
  function keptChoice() {
    try {
      var kept = window.localStorage.getItem('orbeline.clavier');
      return kept === 'oui' ? 'on' : kept === 'non' ? 'off' : 'auto';
    } catch (e) {
      return 'auto';
    }
  }
  var choice = wanted ? (/^(oui|1|on)$/i.test(wanted[1]) ? 'on' : 'off') : keptChoice();

  // Whether the keyboard is on: asked for, or a touch seen and not hidden by
  // someone who has a physical keyboard at hand.
  function keysOn() {
    if (choice === 'on') return true;
    return touchSeen && !(choice === 'off' && physicalSeen);
  }

  function send(key) {
    if (ended) return;
    Orbeline.press({ key: key, ctrl: false, alt: false, shift: false });
  }
  // A tap's key, once per gesture on a "press a key" screen; and a key that
  // has just appeared under a finger still tapping (the second tap of a
  // double tap that ended the screen before) is not pressed.
  var keysAt = 0;               // when the keys shown last changed
  // When a touch happened: its event's own time, on performance.now()'s
  // clock, so that a busy page that handles a double tap late still sees
  // its two taps as close as the finger made them.
  function stampOf(e) {
    var now = performance.now();
    var t = e && e.timeStamp;
    return typeof t === 'number' && t > 0 && t <= now ? t : now;
  }
  function tap(key, onKey, at) {
    var now = at === undefined ? performance.now() : at;
    var soon = now - lastTap < ONE_GESTURE_MS;
    var again = awaited === KEY ? soon || now - screenAt < ONE_GESTURE_MS
                                : onKey && soon && now - keysAt < ONE_GESTURE_MS;
    // A tap made before the list was drawn (during the verdict) and handed
    // on late by a busy page never ends a list the pupil has not seen.
    var unseen = awaited === LIST && now < screenAt;
    lastTap = now;
    if (!again && !unseen) send(key);
  }

  // A key stays lit at least this long, so that a quick tap is seen.
  var LIT_MS = 120;
  function light(entry) {
    entry.button.classList.add('down');
    entry.litAt = performance.now();
  }
  function unlight(entry) {
    var left = LIT_MS - (performance.now() - (entry.litAt || 0));
    clearTimeout(entry.unlit);
    entry.unlit = setTimeout(function () { entry.button.classList.remove('down'); },
                             Math.max(0, left));
  }

  function columnsOf(rows) {
    return Math.max.apply(null, rows.map(function (row) {
      return (typeof row === 'string' ? row.split('') : row).reduce(function (n, k) {
        return n + (Array.isArray(k) ? k[2] : 1);
      }, 0);
    }));
  }

  function build(rows) {
    if (rows !== built) keysAt = performance.now();
    built = rows;
    buttons = [];
    board.textContent = '';
    rows.forEach(function (row, r) {
      var column = 0;
      if (r === 0 && signs && row === '1234567890') row = SIGNS;
      (typeof row === 'string' ? row.split('') : row).forEach(function (k) {
        var label = Array.isArray(k) ? k[0] : k;
        var key = Array.isArray(k) ? k[1] : k.toLowerCase();
        var span = Array.isArray(k) ? k[2] : 1;
        if (label === null) { column += span; return; }
        if (key === TOGGLE) label = signs ? '123' : '?;:';
        var button = document.createElement('button');
        button.type = 'button';
        // The physical keyboard keeps going to the program: a key never
        // takes the focus.
        button.tabIndex = -1;
        button.textContent = label;
        if (label.length > 1) button.className = 'wide';
        var entry = { button: button, row: r, column: column, span: span };
        var press = key === TOGGLE ? function () { signs = !signs; build(built); layout(); }
                                   : function (at) { tap(key, true, at); };
        // One press a touch: the pointer's down alone counts (its click is
        // dropped), and a second finger is a press of its own.
        button.addEventListener('pointerdown', function (e) {
          e.preventDefault();
          if (e.pointerType === 'mouse' && e.button !== 0) return;
          light(entry);
          press(stampOf(e));
        });
        ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
          button.addEventListener(type, function () { unlight(entry); });
        });
        // A click with no pointer before it: assistive tools and the
        // keyboard's activation of a button.
        button.addEventListener('click', function (e) {
          if (e.detail === 0) { light(entry); unlight(entry); press(); }
        });
        board.appendChild(button);
        buttons.push(entry);
        column += span;
      });
    });
  }

  // The picture the program draws in a space of CSS pixels, in CSS pixels:
  // a whole number of device pixels per font pixel where one fits, else the
  // smallest picture scaled down to the space (`down`).
  function fit(w, h) {
    var r = window.devicePixelRatio || 1;
    var dw = Math.max(1, Math.floor(w * r)), dh = Math.max(1, Math.floor(h * r));
    var fw, fh;
    if (ready) {
      var packed = Module._orbeline_fit(dw, dh);
      fw = Math.floor(packed / 65536);
      fh = packed % 65536;
    } else {
      var m = Math.max(1, Math.floor(Math.min(dw / 640, dh / 400)));
      fw = 640 * m;
      fh = 400 * m;
    }
    var s = Math.min(1, dw / fw, dh / fh);
    return { w: fw * s / r, h: fh * s / r, down: s < 1 };
  }

  // The rows' pitch for keys p wide: where the width makes the keys
  // narrower than a finger (a phone upright), they keep a finger's height.
  function rowPitch(p) { return Math.max(p, MIN_PITCH); }
  // The keys under or beside the screen, at pitch p: the screen's space.
  function spaceFor(W, H, rows, beside, p) {
    return beside ? { w: Math.max(1, W - columnsOf(rows) * p - GAP), h: H }
                  : { w: W, h: Math.max(1, H - rows.length * rowPitch(p) - GAP) };
  }
  // One arrangement: the keys at least MIN_PITCH where the window has room,
  // then as large as they can be while the screen keeps its size.
  function arrange(W, H, rows, beside) {
    var cap = Math.min(MAX_PITCH, beside ? H / rows.length : W / columnsOf(rows));
    var p = Math.min(MIN_PITCH, cap);
    var space = spaceFor(W, H, rows, beside, p);
    var screen = fit(space.w, space.h);
    for (var q = Math.floor(p) + 1; q <= cap; ++q) {
      var s = spaceFor(W, H, rows, beside, q);
      var f = fit(s.w, s.h);
      if (f.w < screen.w) break;
      p = q;
      space = s;
      screen = f;
    }
    return { rows: rows, beside: beside, p: p, space: space, screen: screen };
  }
  // The best of every arrangement, under the screen and (in a wide window)
  // beside it: the largest screen, then the largest keys.
  function best(W, H, sets) {
    var a = null;
    sets.forEach(function (rows) {
      [false, true].forEach(function (beside) {
        if (beside && W <= H) return;
        var b = arrange(W, H, rows, beside);
        if (!a || b.screen.w > a.screen.w + 0.5 ||
            (Math.abs(b.screen.w - a.screen.w) <= 0.5 && b.p > a.p)) a = b;
      });
    });
    return a;
  }

  // Device pixel edges, so that a whole-number picture stays sharp.
  function snap(v) { var r = window.devicePixelRatio || 1; return Math.round(v * r) / r; }

  // A phone held on its side: the screen would be too small to read.
  function phoneOnItsSide(W, H) {
    return keysOn() && W > H && H < 500;
  }

  function layout() {
    var W = window.innerWidth, H = window.innerHeight;
    var screen, sx, sy;
    sideways = !ended && phoneOnItsSide(W, H);
    var sets = keysOn() && !ended && !sideways ? SETS[awaited] : null;
    document.body.classList.toggle('with-keys', !!sets);
    if (!sets) {
      area = { x: 0, y: 0, w: W, h: H };
      screen = fit(W, H);
      sx = (W - screen.w) / 2;
      sy = (H - screen.h) / 2;
    } else {
      var a = best(W, H, sets);
      if (a.rows !== built) { signs = false; build(a.rows); }
      screen = a.screen;
      var p = a.p, py = a.beside ? p : rowPitch(p);
      var kw = columnsOf(a.rows) * p, kh = a.rows.length * py, kx, ky;
      if (a.beside) {
        var left = Math.max(0, (W - screen.w - GAP - kw) / 2);
        sx = left; sy = (H - screen.h) / 2;
        kx = left + screen.w + GAP; ky = (H - kh) / 2;
      } else {
        var top = Math.max(0, (H - screen.h - GAP - kh) / 2);
        sx = (W - screen.w) / 2; sy = top;
        kx = (W - kw) / 2; ky = top + screen.h + GAP;
      }
      area = { x: 0, y: 0, w: a.space.w, h: a.space.h };
      board.style.left = snap(kx) + 'px';
      board.style.top = snap(ky) + 'px';
      board.style.width = kw + 'px';
      board.style.height = kh + 'px';
      board.style.fontSize = Math.round(Math.min(p, py) * 0.45) + 'px';
      var gap = Math.min(GAP, p * 0.14);
      buttons.forEach(function (e) {
        var s = e.button.style;
        s.left = (e.column * p + gap / 2) + 'px';
        s.top = (e.row * py + gap / 2) + 'px';
        s.width = (e.span * p - gap) + 'px';
        s.height = (py - gap) + 'px';
      });
    }
    if (board.hidden !== !sets) keysAt = performance.now();
    board.hidden = !sets;
    // Scaled down where no whole number fits: smoothly, so that letters
    // stay legible (nearest-pixel scaling would drop whole columns).
    canvas.classList.toggle('smooth', screen.down);
    canvas.style.left = snap(sx) + 'px';
    canvas.style.top = snap(sy) + 'px';
    canvas.style.width = screen.w + 'px';
    canvas.style.height = screen.h + 'px';
  }

  function relayout() { Orbeline.relayout(); }

  // The teacher's choice (the panel): hiding lasts only while a physical
  // key has been seen.
  function show(on) {
    var before = keysOn();
    choice = on ? 'on' : 'off';
    if (keysOn() !== before) relayout();
  }
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType !== 'touch' && e.pointerType !== 'pen') return;
    if (touchSeen) return;
    touchSeen = true;
    if (keysOn()) relayout();
  }, true);
  window.addEventListener('keydown', function (e) {
    if (!e.isTrusted || physicalSeen) return;
    physicalSeen = true;
    if (!keysOn()) relayout();
  }, true);

  touchSeen = !!window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  // Touching the screen, or anywhere that is not a key, the teacher's button
  // or its panel, is the space bar: the pupil points at the word found.
  var OWN = '#keys, #enseignant, #panneau, #recommencer, button, input, select, a, iframe';
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (e.target && e.target.closest && e.target.closest(OWN)) return;
    e.preventDefault();
    if (!sideways) tap(' ', false, stampOf(e));
  });
  // No zoom, scroll, selection, context menu or pull-to-refresh from touches.
  var stop = function (e) { e.preventDefault(); };
  document.addEventListener('contextmenu', stop);
  document.addEventListener('selectstart', stop);
  document.addEventListener('dblclick', stop);
  document.addEventListener('gesturestart', stop);
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('touchend', function (e) {
    // A tap's click comes from the pointer's down already; cancelling the
    // end also stops a double tap's zoom in Safari. The restart button
    // keeps its click.
    if (e.target.closest && e.target.closest('#recommencer, #enseignant, #panneau')) return;
    e.preventDefault();
  }, { passive: false });

  // The notice of a phone held on its side; the list stands still behind it.
  var turn = null;
  function sidewaysNotice(on) {
    if (!turn) {
      if (!on) return;
      turn = document.createElement('p');
      turn.id = 'tourner';
      turn.setAttribute('role', 'status');
      turn.textContent = 'Tourne le t\u00e9l\u00e9phone pour le tenir debout.';
      document.body.appendChild(turn);
    }
    turn.hidden = !on;
    canvas.style.visibility = on ? 'hidden' : 'visible';
  }

  // Installed on the home screen (no browser buttons) or on a touch device:
  // the end screen starts again by a tap.
  function restartByTap() {
    var m = function (q) { return !!window.matchMedia && window.matchMedia(q).matches; };
    return touchSeen || keysOn() || m('(display-mode: standalone)') || m('(display-mode: fullscreen)') ||
           m('(display-mode: minimal-ui)') || window.navigator.standalone === true;
  }
  function offerRestart() {
    if (!restartByTap() || document.getElementById('recommencer')) return;
    var line = document.getElementById('ending');
    var again = document.createElement('button');
    again.id = 'recommencer';
    again.type = 'button';
    again.textContent = 'Recommencer';
    again.addEventListener('click', function () { window.location.reload(); });
    line.appendChild(document.createElement('br'));
    line.appendChild(again);
  }

  layout();

  return {
    layout: layout,
    show: show,
    // Whether the on-screen keyboard is on (the keys the screen accepts show).
    shown: function () { return keysOn() && !ended; },
    // What the screen about to be drawn awaits, and whether it is a new one.
    awaiting: function (what, changed) {
      if (changed) screenAt = performance.now();
      if (what === awaited) return;
      var before = SETS[awaited] || null;
      awaited = what;
      if ((SETS[what] || null) !== before && keysOn()) relayout();
    },
    // A phone on its side: the screen cannot be seen (the list stands still).
    sideways: function () { return sideways; },
    sidewaysNotice: sidewaysNotice,
    // Whether the end screen offers to start again by a tap.
    restartByTap: restartByTap,
    // The program's picture can be asked for from now on.
    programReady: function () { ready = true; Orbeline.relayout(); },
    // The space the program fits its picture in, in CSS pixels.
    area: function () { return area; },
    // For tests and the benchmark: what the keys show for.
    state: function () {
      return { awaited: awaited, screenAt: screenAt, lastTap: lastTap, keysAt: keysAt,
               oneGestureMs: ONE_GESTURE_MS };
    },
    // Nothing reads keys any more: the screen gets the whole window.
    end: function () { ended = true; layout(); offerRestart(); },
  };
})();
