// The page's layout and its on-screen keys (styled in web/touch.css): the
// screen and the keys share the window; each key is a button whose press
// goes to the program as the same key a physical keyboard gives, through the
// same key table. Shown once the page sees a touch, a pen or a coarse
// pointer, or when the teacher asks (?clavier=oui in the address, or
// OrbelineKeys.show(true)); ?clavier=non keeps them hidden.
var OrbelineKeys = (function () {
  'use strict';
  var MM = 96 / 25.4;            // CSS pixels in a millimetre
  var MIN_PITCH = 14 * MM;        // a 12 mm key and a 2 mm gap
  var MAX_PITCH = 22 * MM;
  var GAP = 2 * MM;
  // AZERTY order; then the signs the answer fields take, the space bar,
  // erase and Enter. [label, key, width in keys] where it is not one letter.
  var ROWS = [
    '1234567890', 'AZERTYUIOP', 'QSDFGHJKLM', 'WXCVBN?;:=',
    ['<', '>', '@', ['Espace', ' ', 4], ['Effacer', 'Backspace', 1.5], ['Entrée', 'Enter', 1.5]],
  ];
  var COLUMNS = 10;

  var canvas = document.getElementById('screen');
  var board = document.getElementById('keys');
  var buttons = [];             // { button, row, column, span }
  var shown = false;
  var ended = false;
  var ready = false;            // the program's fit can be asked
  var area = { x: 0, y: 0, w: 1, h: 1 };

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

  function send(key) {
    if (ended) return;
    Orbeline.press({ key: key, ctrl: false, alt: false, shift: false });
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

  function build() {
    ROWS.forEach(function (row, r) {
      var column = 0;
      (typeof row === 'string' ? row.split('') : row).forEach(function (k) {
        var label = Array.isArray(k) ? k[0] : k;
        var key = Array.isArray(k) ? k[1] : k.toLowerCase();
        var span = Array.isArray(k) ? k[2] : 1;
        var button = document.createElement('button');
        button.type = 'button';
        // The physical keyboard keeps going to the program: a key never
        // takes the focus.
        button.tabIndex = -1;
        button.textContent = label;
        if (span > 1) button.className = 'wide';
        var entry = { button: button, row: r, column: column, span: span };
        // One press a touch: the pointer's down alone counts (its click is
        // dropped), and a second finger is a press of its own.
        button.addEventListener('pointerdown', function (e) {
          e.preventDefault();
          if (e.pointerType === 'mouse' && e.button !== 0) return;
          light(entry);
          send(key);
        });
        ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
          button.addEventListener(type, function () { unlight(entry); });
        });
        // A click with no pointer before it: assistive tools and the
        // keyboard's activation of a button.
        button.addEventListener('click', function (e) {
          if (e.detail === 0) { light(entry); unlight(entry); send(key); }
        });
        board.appendChild(button);
        buttons.push(entry);
        column += span;
      });
    });
  }

  // The picture the program draws in a space of CSS pixels, in CSS pixels:
  // a whole number of device pixels per font pixel where one fits, else the
  // smallest picture scaled down to the space.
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
    return { w: fw * s / r, h: fh * s / r };
  }

  // The rows' pitch for keys p wide: where the width makes the keys
  // narrower than a finger (a phone upright), they keep a finger's height.
  function rowPitch(p) { return Math.max(p, MIN_PITCH); }
  // The keys under or beside the screen, at pitch p: the screen's space.
  function spaceFor(W, H, beside, p) {
    return beside ? { w: Math.max(1, W - COLUMNS * p - GAP), h: H }
                  : { w: W, h: Math.max(1, H - ROWS.length * rowPitch(p) - GAP) };
  }
  // One arrangement: the keys at least MIN_PITCH where the window has room,
  // then as large as they can be while the screen keeps its size.
  function arrange(W, H, beside) {
    var cap = Math.min(MAX_PITCH, beside ? H / ROWS.length : W / COLUMNS);
    var p = Math.min(MIN_PITCH, cap);
    var space = spaceFor(W, H, beside, p);
    var screen = fit(space.w, space.h);
    for (var q = Math.floor(p) + 1; q <= cap; ++q) {
      var s = spaceFor(W, H, beside, q);
      var f = fit(s.w, s.h);
      if (f.w < screen.w) break;
      p = q;
      space = s;
      screen = f;
    }
    return { beside: beside, p: p, space: space, screen: screen };
  }

  // Device pixel edges, so that a whole-number picture stays sharp.
  function snap(v) { var r = window.devicePixelRatio || 1; return Math.round(v * r) / r; }

  function layout() {
    var W = window.innerWidth, H = window.innerHeight;
    var screen, sx, sy;
    var keys = shown && !ended;
    document.body.classList.toggle('with-keys', keys);
    if (!keys) {
      area = { x: 0, y: 0, w: W, h: H };
      screen = fit(W, H);
      sx = (W - screen.w) / 2;
      sy = (H - screen.h) / 2;
    } else {
      var a = arrange(W, H, false);
      if (W > H) {
        var b = arrange(W, H, true);
        if (b.screen.w > a.screen.w) a = b;
      }
      screen = a.screen;
      var p = a.p, py = a.beside ? p : rowPitch(p);
      var kw = COLUMNS * p, kh = ROWS.length * py, kx, ky;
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
      board.style.fontSize = Math.round(p * 0.4) + 'px';
      var gap = Math.min(GAP, p * 0.14);
      buttons.forEach(function (e) {
        var s = e.button.style;
        s.left = (e.column * p + gap / 2) + 'px';
        s.top = (e.row * py + gap / 2) + 'px';
        s.width = (e.span * p - gap) + 'px';
        s.height = (py - gap) + 'px';
      });
    }
    board.hidden = !keys;
    canvas.style.left = snap(sx) + 'px';
    canvas.style.top = snap(sy) + 'px';
    canvas.style.width = screen.w + 'px';
    canvas.style.height = screen.h + 'px';
  }

  function show(on) {
    on = !!on;
    if (on === shown) return;
    shown = on;
    Orbeline.relayout();
  }
  function sawPointer(e) {
    if (choice === 'auto' && (e.pointerType === 'touch' || e.pointerType === 'pen')) show(true);
  }

  build();
  shown = choice === 'on' ||
          (choice === 'auto' && !!window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  window.addEventListener('pointerdown', sawPointer, true);
  // Touching the screen is the space bar: the pupil points at the word found.
  canvas.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    send(' ');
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
    // end also stops a double tap's zoom in Safari.
    if (e.target === canvas || board.contains(e.target)) e.preventDefault();
  }, { passive: false });
  layout();

  return {
    layout: layout,
    show: show,
    shown: function () { return shown && !ended; },
    // The program's picture can be asked for from now on.
    programReady: function () { ready = true; Orbeline.relayout(); },
    // The space the program fits its picture in, in CSS pixels.
    area: function () { return area; },
    // Nothing reads keys any more: the screen gets the whole window.
    end: function () { ended = true; layout(); },
  };
})();
