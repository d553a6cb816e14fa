// Collecting a class with no network, in the teacher's panel: "Relever cet
// appareil" shows this device's rows not collected yet as QR codes, one after
// another; "Relever un autre appareil" reads another device's codes with the
// camera, in any order, and adds the rows the store lacks. The codes' texts
// and their reading are the program's C++ (notebook/pack, through
// OrbelineBridge); drawing and decoding are zxing-cpp's (OrbelineQr).
var OrbelineReleve = (function () {
  'use strict';

  /* global OrbelineBridge, OrbelineQr */
  var DEVICE_KEY = 'orbeline.appareil';
  // How many of the store's rows, in their order, were collected: rows are
  // only ever added after them (an erase starts again from none).
  var COLLECTED_KEY = 'orbeline.releve.lignes';

  var panel = null;  // what the panel gives: element, store, waiting, say, refresh, changed, storage
  var codes = [], shown = 0, upTo = 0;
  var stream = null, timer = null, reading = false;

  function storage() { return panel ? panel.storage() : null; }
  function device() {
    var s = storage();
    var id = s && s.getItem(DEVICE_KEY);
    if (!id) {
      var r = new Uint32Array(2);
      window.crypto.getRandomValues(r);
      id = OrbelineBridge.deviceId(r[0], r[1]);
      if (s) s.setItem(DEVICE_KEY, id);
    }
    return id;
  }
  function collected() {
    var s = storage();
    var n = s ? Number(s.getItem(COLLECTED_KEY)) : 0;
    return n > 0 ? n : 0;
  }
  function element(id) { return panel.element(id); }

  // --- This device's codes.
  function showCodes() {
    var lines = panel.store.lines().concat(panel.waiting);
    var since = element('depuis').value;
    var rows = since ? lines : lines.slice(Math.min(collected(), lines.length));
    upTo = lines.length;
    // The class list goes with the rows, and alone when no row is left.
    var list = typeof OrbelineClassList !== 'undefined' ? OrbelineClassList.text() : '';
    codes = rows.length || list
      ? OrbelineBridge.pack(OrbelineBridge.fileStart() + rows.join(''), device(), since) : [];
    if (!codes.length) {
      panel.say(since ? 'Aucune ligne depuis cette date : rien à relever.'
                      : 'Toutes les lignes de cet appareil sont déjà relevées : rien à relever.');
      return;
    }
    stopCamera();
    shown = 0;
    if (!rows.length) panel.say('Aucune nouvelle ligne : les codes portent la liste de la classe seule.');
    element('codes').hidden = false;
    drawShown();
    turn();
  }
  function drawShown() {
    var at = shown;
    element('code-numero').textContent = 'Code ' + (at + 1) + ' sur ' + codes.length +
        ' (appareil ' + device() + ')';
    element('code-avant').disabled = at === 0;
    element('code-apres').disabled = at === codes.length - 1;
    return OrbelineQr.draw(codes[at]).then(function (out) {
      if (at !== shown) return;
      var place = element('code');
      if (out.error) {
        place.textContent = 'Le code n\u2019a pas pu être dessiné (' + out.error + ').';
        return;
      }
      place.innerHTML = out.svg;
    });
  }
  function step(by) {
    shown = Math.max(0, Math.min(codes.length - 1, shown + by));
    drawShown();
  }
  // Unless the teacher steps by hand, each code stays a few seconds and the
  // next comes, the last followed by the first: the other device reads them
  // in any order, so a tablet is collected with no touch but the first.
  var SHOWN_MS = 2500;
  var turning = null;
  function turn() {
    stopTurning();
    if (!element('defiler').checked || codes.length < 2) return;
    turning = window.setInterval(function () {
      if (!panel || element('codes').hidden) { stopTurning(); return; }
      shown = (shown + 1) % codes.length;
      drawShown();
    }, SHOWN_MS);
  }
  function stopTurning() {
    if (turning !== null) window.clearInterval(turning);
    turning = null;
  }
  function byHand(by) {
    element('defiler').checked = false;
    stopTurning();
    step(by);
  }
  function hideCodes() {
    stopTurning();
    element('codes').hidden = true;
    element('code').textContent = '';
  }
  function finished() {
    var s = storage();
    if (s && !element('depuis').value) s.setItem(COLLECTED_KEY, String(upTo));
    hideCodes();
    panel.say('Relevé terminé : ces lignes sont marquées relevées (elles restent dans le carnet).');
    panel.changed();
  }

  // --- Another device's codes, from the camera (or from a picture handed to
  // readImage, the same path).
  function openCamera() {
    hideCodes();
    OrbelineBridge.collectRestart();
    var media = navigator.mediaDevices;
    element('lecture').textContent = '';
    if (!media || typeof media.getUserMedia !== 'function') {
      panel.say('Ce navigateur ne donne pas accès à une caméra (il faut une page ouverte ' +
                'depuis un fichier ou en https, et une caméra).');
      return Promise.resolve(false);
    }
    return media.getUserMedia({ video: { facingMode: 'environment', width: { ideal: 1280 } },
                                audio: false }).then(function (s) {
      stream = s;
      var video = element('video');
      video.srcObject = s;
      element('camera').hidden = false;
      panel.say('Montrez les codes de l\u2019autre appareil à la caméra, dans n\u2019importe quel ordre.');
      return video.play().then(function () {
        timer = window.setInterval(frame, 150);
        return true;
      });
    }, function (e) {
      panel.say(e && e.name === 'NotAllowedError'
          ? 'La caméra est refusée : autorisez-la dans le navigateur (icône de la caméra près de ' +
            'l\u2019adresse), puis recommencez.'
          : 'Aucune caméra n\u2019a pu être ouverte sur cet appareil.');
      return false;
    });
  }
  function frame() {
    var video = element('video');
    if (reading || !video || !video.videoWidth) return;
    var canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    var g = canvas.getContext('2d', { willReadFrequently: true });
    g.drawImage(video, 0, 0);
    reading = true;
    readImage(g.getImageData(0, 0, canvas.width, canvas.height)).then(function () {
      reading = false;
    }, function () { reading = false; });
  }
  var lastText = null;
  // The device last completed ("appareil K3F9QA7M"): its codes keep coming
  // round on its screen, and their "déjà lu" is said in the panel's message
  // only, the reading line under the camera keeping what the device gave.
  var completed = null;
  function readImage(image) {
    return OrbelineQr.read(image).then(function (texts) {
      var next = Promise.resolve();
      texts.forEach(function (text) { next = next.then(function () { return took(text); }); });
      return next;
    });
  }
  // A code read (the camera reads the same one many times a second: said
  // once until another shows).
  function took(text) {
    if (text === lastText) return Promise.resolve();
    // Before this browser's rows are read, a code is not taken: it would be
    // counted read with nowhere to add its rows. The camera sees it again.
    if (!panel.store.ready()) {
      panel.say('Lecture du carnet… Le code sera lu dans un instant.');
      return Promise.resolve();
    }
    lastText = text;
    var result = null;
    return panel.store.addMissing(function (stored) {
      result = OrbelineBridge.collect(stored.concat(panel.waiting).join(''), text);
      return { lines: result.lines };
    }).then(function () {
      var again = result.kind === 'again' && completed !== null &&
                  result.message.indexOf(completed + ',') === 0;
      if (!again)
        completed = result.kind === 'complete'
            ? result.message.slice(0, result.message.indexOf(' :')) : null;
      var said = result.message.charAt(0).toUpperCase() + result.message.slice(1);
      if (result.kind === 'complete') {
        said += ' ; ' + result.lines.length + ' nouvelle(s) ligne(s) ajoutée(s) au carnet.';
        if (result.classList) said += ' ' + result.classList;
      } else if (result.kind === 'refused') {
        said = 'Code refusé : ' + result.message + '.';
      } else {
        said += '.';
      }
      if (!again) element('lecture').textContent = said;
      panel.say(said);
      if (result.lines.length) panel.changed(true);
    }, function () {
      // Nothing was kept: read from the start again, once there is room.
      OrbelineBridge.collectRestart();
      lastText = null;
      var said = 'Le stockage de ce navigateur est plein : les lignes lues n\u2019ont pas pu ' +
                 'être gardées. Faites de la place, puis relisez les codes.';
      element('lecture').textContent = said;
      panel.say(said);
    });
  }
  function stopCamera() {
    if (timer !== null) window.clearInterval(timer);
    timer = null;
    if (stream) stream.getTracks().forEach(function (t) { t.stop(); });
    stream = null;
    lastText = null;
    completed = null;
    if (panel && element('camera')) {
      var missing = OrbelineBridge.collectMissing();
      element('camera').hidden = true;
      if (missing.length) panel.say('Relevé incomplet : ' + missing.join(' ; ') + '.');
    }
  }

  function wire(given) {
    panel = given;
    element('relever').addEventListener('click', showCodes);
    element('code-avant').addEventListener('click', function () { byHand(-1); });
    element('code-apres').addEventListener('click', function () { byHand(1); });
    element('defiler').addEventListener('change', turn);
    element('releve-fini').addEventListener('click', finished);
    element('releve-fermer').addEventListener('click', hideCodes);
    element('lire').addEventListener('click', openCamera);
    element('camera-fermer').addEventListener('click', stopCamera);
  }
  // The panel closes: the camera with it.
  function closing() {
    stopTurning();
    if (timer !== null || stream) stopCamera();
    panel = null;
  }
  // Everything erased: nothing collected any more.
  function erased() {
    var s = storage();
    if (s) s.removeItem(COLLECTED_KEY);
  }

  return { wire: wire, closing: closing, erased: erased, readImage: readImage,
           codes: function () { return codes.slice(); } };
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelineReleve;
