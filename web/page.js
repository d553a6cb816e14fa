// The page's words to the browser's user (web/shell.html inlines it): why
// it cannot start, the browser's own "leave this page?" while a pupil is
// signed in, and, when served over http(s), what makes it installable and
// usable offline (web/orbeline.webmanifest, web/orbeline-sw.js).
var OrbelinePage = (function () {
  'use strict';
  // How to reload on a PC, a Chromebook (its ⟳ key or Ctrl+R), a Mac and a
  // tablet alike: the program's closing line says the same (app/web_main.cpp).
  var RELOAD = 'rechargez la page (bouton \u21bb du navigateur, ou Ctrl+R\u00a0; Cmd+R sur Mac)';
  var REFUSED =
      'ORBELINE ne peut pas d\u00e9marrer\u00a0: ce navigateur refuse WebAssembly, ' +
      'dont le programme a besoin (c\u2019est souvent un r\u00e9glage de s\u00e9curit\u00e9 ' +
      'des ordinateurs g\u00e9r\u00e9s par l\u2019\u00e9cole ou la collectivit\u00e9).\n' +
      'Ouvrez la page dans un autre navigateur (Firefox, Chrome, Edge ou Safari \u00e0 jour), ' +
      'ou demandez \u00e0 la personne qui g\u00e8re les ordinateurs d\u2019autoriser ' +
      'WebAssembly pour cette page.';
  var started = false;
  var signedIn = false;

  function wasmMissing() {
    return typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function';
  }

  // The line for a program that stopped: before it started, the browser
  // refused it (no WebAssembly, or code generation forbidden); after, a fault.
  function abortLine() {
    if (!started) return REFUSED;
    // Installed or on a touch device, the end screen has its own button.
    var byTap = typeof OrbelineKeys !== 'undefined' && OrbelineKeys.restartByTap();
    return 'Erreur interne du programme. Pour recommencer, ' +
           (byTap ? 'touchez le bouton Recommencer' : RELOAD) + '.';
  }

  // A pupil is signed in from the first activity menu ("TU VEUX:") to the end.
  function screenShown(text) {
    if (!signedIn && /^[^\n]*\n[^\n]*\nTU VEUX:/.test(text)) signedIn = true;
  }
  window.addEventListener('beforeunload', function (e) {
    if (!signedIn) return;
    // The browser asks its own question; its words cannot be chosen.
    e.preventDefault();
    e.returnValue = '';
  });

  // Served over http(s): the manifest ("add to home screen" opens it full
  // screen) and the service worker that keeps it for offline use. Opened
  // from a file, nothing is requested.
  if (/^https?:$/.test(window.location.protocol)) {
    var link = document.createElement('link');
    link.rel = 'manifest';
    link.href = 'orbeline.webmanifest';
    document.head.appendChild(link);
    if ('serviceWorker' in navigator) {
      window.addEventListener('load', function () {
        navigator.serviceWorker.register('orbeline-sw.js').catch(function () {});
      });
    }
  }

  // The text copy of the screen: the characters as they are (robots and
  // tests read them), the runs of line and block drawing hidden from screen
  // readers, which would spell out each one.
  var DRAWN = /[\u2500-\u259f]+/g;
  function fillCopy(copy, text) {
    screenShown(text);
    if (!/[\u2500-\u259f]/.test(text)) { copy.textContent = text; return; }
    var parts = document.createDocumentFragment(), last = 0, m;
    DRAWN.lastIndex = 0;
    while ((m = DRAWN.exec(text)) !== null) {
      parts.appendChild(document.createTextNode(text.slice(last, m.index)));
      var hidden = document.createElement('span');
      hidden.setAttribute('aria-hidden', 'true');
      hidden.textContent = m[0];
      parts.appendChild(hidden);
      last = m.index + m[0].length;
    }
    parts.appendChild(document.createTextNode(text.slice(last)));
    copy.textContent = '';
    copy.appendChild(parts);
  }

  return {
    RELOAD: RELOAD,
    fillCopy: fillCopy,
    wasmMissing: wasmMissing,
    abortLine: abortLine,
    started: function () { started = true; },
    screenShown: screenShown,
    ended: function () { signedIn = false; },
    signedIn: function () { return signedIn; },
  };
})();
