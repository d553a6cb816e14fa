// The class notebook's teacher panel: a button in a corner, a panel in a
// frame of its own beside the pupils' screen (its text is web/panel.html,
// styled by web/panel.css). The rows stay in this browser
// (web/notebook_store.js); only the on/off choice and the dates of the last
// download are in localStorage, which the program reads as it starts. The
// report and the import are the program's C++ (web/bridge.js). While the
// panel is open nothing reaches the program: no key, no click, no tap, and
// the program is told its screen cannot be seen, so a list stands still.
var OrbelineNotebook = (function () {
  'use strict';
  var ON_KEY = 'orbeline.carnet.actif';
  // When the notebook was last downloaded (or collected), and since when
  // rows stored after that wait for the next one (milliseconds).
  var SAVED_KEY = 'orbeline.carnet.telecharge';
  var UNSAVED_KEY = 'orbeline.carnet.attente';
  // The school's zone (A, B, C), for the report of this school period.
  var ZONE_KEY = 'orbeline.carnet.zone';
  // A finger or a pen opens the panel by holding the button this long: a
  // child's tap in passing does not.
  var HOLD_MS = 1000;
  var rules = OrbelinePanelRules;
  var waiting = [];        // rows not stored yet (full storage: said in the panel)
  var writing = false, full = false;
  var importing = null;    // a file's bytes chosen before the rows were read
  var open = false, frame = null, loaded = false, reportShown = false;
  var granted = null;      // persistent storage: true, false, or not known
  var self = {};

  function now() { return Date.now(); }
  function storage() { try { return window.localStorage; } catch (e) { return null; } }
  function kept(key) {
    var s = storage();
    var v = s ? Number(s.getItem(key)) : 0;
    return v > 0 ? v : null;
  }
  function keep(key, value) {
    var s = storage();
    if (!s) return;
    if (value === null) s.removeItem(key); else s.setItem(key, String(value));
  }
  self.on = function () { var s = storage(); return !!s && s.getItem(ON_KEY) === 'oui'; };
  function setOn(value) {
    var s = storage();
    if (s) { if (value) s.setItem(ON_KEY, 'oui'); else s.removeItem(ON_KEY); }
  }

  var store = OrbelineStore.open();
  function usable() { return !!storage() && store.state() !== 'none'; }
  var firstRead = true;
  store.watch(function () {
    // Rows from before the dates were kept wait from now on.
    if (firstRead && store.ready() && store.count() > 0 && kept(SAVED_KEY) === null &&
        kept(UNSAVED_KEY) === null)
      keep(UNSAVED_KEY, now());
    if (store.ready()) firstRead = false;
    if (store.ready() && importing) {
      var bytes = importing;
      importing = null;
      importBytes(bytes);
    }
    flush();
    if (reportShown) showReport();
  });
  // Rows were stored: the first since the last download starts the wait.
  function noteUnsaved() { if (kept(UNSAVED_KEY) === null) keep(UNSAVED_KEY, now()); }
  // The notebook went out of this browser (downloaded, or collected).
  function noteSaved() {
    keep(SAVED_KEY, now());
    keep(UNSAVED_KEY, null);
    refresh();
  }

  // Asks the browser not to erase the rows when it needs room; said in
  // the panel. Asked once the notebook is on: before, there is nothing to keep.
  function askToKeep() {
    var s = navigator.storage;
    if (!s || typeof s.persist !== 'function') { granted = null; refresh(); return; }
    (typeof s.persisted === 'function' ? s.persisted() : Promise.resolve(false))
      .then(function (already) { return already || s.persist(); })
      .then(function (yes) { granted = !!yes; refresh(); },
            function () { granted = null; refresh(); });
  }

  // Writes the rows waiting in one transaction, then says in the panel how
  // things stand. A row is taken off the waiting list only once stored.
  function flush() {
    refresh();
    if (!store.ready() || writing || !waiting.length) return;
    var batch = waiting.slice();
    writing = true;
    store.add(batch).then(function () {
      writing = false;
      full = false;
      waiting.splice(0, batch.length);
      noteUnsaved();
      flush();
    }, function () {
      writing = false;
      full = true;
      refresh();
    });
  }
  // A row from the program, dated.
  self.append = function (line) {
    if (!self.on()) return;
    waiting.push(line);
    flush();
  };
  function wholeFile() { return OrbelineBridge.fileStart() + store.text() + waiting.join(''); }
  // The rows kept, those still waiting included, for the levels a returning
  // pupil is given back; null while the storage is not read yet.
  self.rows = function () { return store.ready() ? store.text() + waiting.join('') : null; };

  // --- The button: a click of a mouse opens the panel, a finger or a pen
  // holds it while a ring fills.
  var button = document.createElement('button');
  button.id = 'enseignant';
  button.type = 'button';
  button.title = 'Panneau de l\u2019enseignant\u00a0: le carnet de la classe ' +
      '(sur un écran tactile, garder le doigt une seconde sur le bouton)';
  var label = document.createElement('span');
  label.textContent = 'Enseignant';
  button.appendChild(label);
  button.insertAdjacentHTML('beforeend', '<svg class="anneau" viewBox="0 0 40 40" ' +
      'aria-hidden="true"><circle cx="20" cy="20" r="16" pathLength="100"></circle></svg>');
  var frameText = (function () {
    var model = document.getElementById('panneau-modele');
    return '<!doctype html><html lang="fr"><head><meta charset="utf-8"></head><body>' +
        (model ? model.innerHTML : '') + '</body></html>';
  })();

  // The panel's elements once its frame has loaded (a change may come while
  // its text is still being read).
  function element(id) { return loaded ? frame.contentDocument.getElementById(id) : null; }
  function say(text) { var m = element('message'); if (m) m.textContent = text; }
  function show(id, text) {
    var e = element(id);
    e.textContent = text;
    e.hidden = !text;
  }

  function refresh() {
    // Rows waiting that the storage refused: said at once.
    var alert = waiting.length > 0 && (full || store.state() === 'none');
    button.classList.toggle('alerte', alert);
    label.textContent = alert ? 'Enseignant (carnet plein)' : 'Enseignant';
    // Rows a week in this browser alone: a dot the teacher knows, no words.
    button.classList.toggle('rappel', !alert && rules.reminderDue(kept(UNSAVED_KEY), now()));
    if (!open || !element('etat')) return;
    show('horsligne', rules.offlineReason({ protocol: window.location.protocol,
                                            secureContext: window.isSecureContext,
                                            serviceWorker: 'serviceWorker' in navigator }));
    var ready = store.ready();
    ['bilan', 'imprimer', 'exporter', 'importer', 'effacer'].forEach(function (id) {
      element(id).disabled = !ready || !OrbelineBridge.ready();
    });
    if (!usable()) {
      element('actif').disabled = true;
      element('etat').textContent = 'Ce navigateur ne laisse rien garder à cette page : ' +
        'le carnet ne peut pas y être activé.';
      return;
    }
    element('actif').checked = self.on();
    if (!ready) {
      element('etat').textContent = 'Lecture du carnet…';
      return;
    }
    element('etat').textContent = rules.stateLine(self.on(), store.count());
    show('plein', alert ? 'Le stockage de ce navigateur est plein : ' + waiting.length +
      (waiting.length > 1 ? ' lignes attendent' : ' ligne attend') +
      ' (elles sont dans le CSV téléchargé). Téléchargez le carnet, puis effacez-le.' : '');
    show('rappel', rules.reminderLine(kept(UNSAVED_KEY), now()));
    element('garde').textContent = self.on() ? rules.persistLine(granted) : '';
    element('sauve').textContent = rules.savedLine(kept(SAVED_KEY));
  }

  function download() {
    if (!store.ready()) return;
    var blob = new Blob([wholeFile()], { type: 'text/csv;charset=utf-8' });
    var a = frame.contentDocument.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = 'carnet-orbeline.csv';
    frame.contentDocument.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
    OrbelineClassList.download(frame.contentDocument);
    noteSaved();
  }
  // The report's period as chosen in the panel (Tout when it opens), and
  // the school's zone, kept in this browser.
  function zone() {
    var s = storage();
    var z = s ? s.getItem(ZONE_KEY) : null;
    return rules.ZONES.indexOf(z) >= 0 ? z : '';
  }
  function choice() {
    var checked = loaded && frame.contentDocument.querySelector('input[name="periode"]:checked');
    return checked ? checked.value : 'tout';
  }
  function period() { return rules.reportPeriod(choice(), now(), zone()); }
  // The zone asked for the school period only, with what its days are.
  function showPeriod() {
    if (!element('zone')) return;
    element('zone-choix').hidden = choice() !== 'periode';
    element('zone').value = zone();
    show('calendrier', period().line);
  }
  // The report of the rows as they are now; again after every change, at
  // the place the teacher was reading (the top for another period).
  var reportText = null, reportPeriod = null;
  function showReport() {
    var report = element('rapport');
    if (!report || !store.ready()) return;
    var days = period();
    var text = OrbelineBridge.report(wholeFile(), false, days);
    if (reportShown && text === reportText) return;
    var samePeriod = reportPeriod !== null && reportPeriod.from === days.from &&
        reportPeriod.to === days.to;
    reportPeriod = days;
    var y = samePeriod && reportShown && report.contentWindow ? report.contentWindow.scrollY : 0;
    if (y > 0) {
      report.addEventListener('load', function () { report.contentWindow.scrollTo(0, y); },
                              { once: true });
    }
    reportText = text;
    report.srcdoc = text;
    report.hidden = false;
    reportShown = true;
    element('imprimer').hidden = false;
  }
  // An import adds the rows the store lacks; chosen while the rows are
  // still being read, it waits for them.
  function importBytes(bytes) {
    if (!store.ready()) {
      importing = bytes;
      say('Lecture du carnet… Le fichier sera importé ensuite.');
      return;
    }
    OrbelineStore.importFile(store, bytes, OrbelineBridge.newRows, waiting).then(function (result) {
      if (result.lines.length) noteUnsaved();
      say(rules.importLine(result));
      refresh();
    }, function () {
      say('Le stockage de ce navigateur est plein : le carnet importé n\u2019a pas pu être gardé.');
      refresh();
    });
  }

  // Several files at once (one from each computer of the class): one after
  // another, so that a row two of them hold is counted once, for the first;
  // a line for each file.
  function importSeveral(files) {
    if (!store.ready()) {
      say('Lecture du carnet… Importez les fichiers une fois le carnet lu.');
      return;
    }
    var said = [];
    var next = Promise.resolve();
    files.forEach(function (f) {
      next = next.then(function () { return f.arrayBuffer(); }).then(function (b) {
        var line = '';
        return OrbelineStore.importFile(store, new Uint8Array(b), function (stored, bytes) {
          var result = OrbelineBridge.newRowsNamed(f.name, stored, bytes);
          line = result.line + (result.unreadable > 0
              ? ', ' + result.unreadable + ' ligne(s) illisible(s) laissée(s) de côté' : '');
          return result;
        }, waiting).then(function (result) {
          if (result.lines.length) noteUnsaved();
          said.push(line + '.');
        });
      });
    });
    next.then(function () {
      say(said.join(' '));
      refresh();
    }, function () {
      say(said.concat(['Le stockage de ce navigateur est plein : les carnets suivants n\u2019ont pas pu être gardés.']).join(' '));
      refresh();
    });
  }

  // Collecting by QR code (web/releve.js), with what it needs of the panel.
  function wireReleve() {
    OrbelineReleve.wire({
      element: element, store: store, waiting: waiting, say: say, storage: storage,
      changed: function (added) { if (added) noteUnsaved(); refresh(); },
    });
  }

  function wire() {
    var d = frame.contentDocument;
    element('actif').addEventListener('change', function () {
      setOn(element('actif').checked);
      say(element('actif').checked ? 'Les résultats des élèves sont gardés à partir de maintenant.'
                                   : 'Plus rien n\u2019est gardé ; les lignes déjà là restent.');
      if (element('actif').checked) askToKeep();
      refresh();
    });
    // The on-screen keys, for a whiteboard whose pen the page takes for a
    // mouse: kept for this browser, like the notebook's choice.
    element('clavier').checked = OrbelineKeys.shown();
    element('clavier').addEventListener('change', function () {
      var on = element('clavier').checked;
      OrbelineKeys.show(on);
      var s = storage();
      if (s) s.setItem('orbeline.clavier', on ? 'oui' : 'non');
    });
    element('bilan').addEventListener('click', showReport);
    // Another period: its report at once when one is shown.
    function periodChanged() {
      showPeriod();
      if (reportShown) showReport();
    }
    Array.prototype.forEach.call(d.querySelectorAll('input[name="periode"]'), function (input) {
      input.addEventListener('change', periodChanged);
    });
    element('zone').addEventListener('change', function () {
      var s = storage();
      if (s) { if (element('zone').value) s.setItem(ZONE_KEY, element('zone').value); else s.removeItem(ZONE_KEY); }
      periodChanged();
    });
    showPeriod();
    OrbelineClassList.wire(d, say);
    element('imprimer').addEventListener('click', function () { element('rapport').contentWindow.print(); });
    element('exporter').addEventListener('click', download);
    element('importer').addEventListener('click', function () { element('fichier').click(); });
    element('fichier').addEventListener('change', function () {
      var files = Array.prototype.slice.call(element('fichier').files);
      element('fichier').value = '';
      if (files.length === 1) {
        // The bytes as they are: the program's reader knows a spreadsheet's
        // Windows-1252 from UTF-8. A class list is told from a notebook by
        // its header.
        files[0].arrayBuffer().then(function (b) {
          var bytes = new Uint8Array(b), text;
          try { text = new TextDecoder('utf-8', { fatal: true }).decode(bytes); } catch (e) {
            text = new TextDecoder('windows-1252').decode(bytes);
          }
          if (OrbelineClassList.isClassList(text)) say(OrbelineClassList.importText(text));
          else importBytes(bytes);
        });
      } else if (files.length > 1) {
        importSeveral(files);
      }
    });
    var asked = null;   // the rows the teacher is asked about
    element('effacer').addEventListener('click', function () {
      asked = store.mark();
      var count = asked.count + waiting.length;
      element('question').textContent = 'Effacer les ' + count + ' lignes du carnet de ce navigateur ? ' +
        'Elles seront perdues (téléchargez d\u2019abord le carnet pour les garder).';
      element('confirmer').hidden = false;
    });
    element('non').addEventListener('click', function () { element('confirmer').hidden = true; });
    element('oui').addEventListener('click', function () {
      element('confirmer').hidden = true;
      var erased = waiting.length;
      store.eraseShown(asked).then(function () {
        waiting.splice(0, erased);
        full = false;
        keep(UNSAVED_KEY, null);
        OrbelineReleve.erased();
        reportShown = false;
        element('rapport').hidden = true;
        element('imprimer').hidden = true;
        say('Le carnet est effacé.');
        refresh();
      }, function () {
        say('Le carnet n\u2019a pas pu être effacé.');
        refresh();
      });
    });
    wireReleve();
    element('fermer').addEventListener('click', close);
    d.addEventListener('keydown', function (e) { if (e.key === 'Escape') close(); });
  }

  // The program asks whether its screen can be seen (web/shell.html):
  // not while the panel is open.
  function programAsks() {
    if (typeof Orbeline !== 'undefined') Orbeline.relayout();
  }
  function openPanel() {
    if (open) return;
    open = true;
    loaded = false;
    reportShown = false;
    frame = document.createElement('iframe');
    frame.id = 'panneau';
    frame.title = 'Panneau de l\u2019enseignant';
    frame.addEventListener('load', function () {
      loaded = true;
      wire();
      refresh();
      frame.contentWindow.focus();
      element('actif').focus();
    });
    frame.srcdoc = frameText;
    document.body.appendChild(frame);
    // What another tab did meanwhile.
    store.reread();
    programAsks();
  }
  function close() {
    if (!open) return;
    OrbelineReleve.closing();
    open = false;
    loaded = false;
    reportShown = false;
    frame.remove();
    frame = null;
    var screen = document.getElementById('screen');
    if (screen) screen.focus();
    programAsks();
  }
  self.open = openPanel;
  self.close = close;
  self.isOpen = function () { return open; };
  // The notebook went out of this browser by another way than the panel's
  // download.
  self.saved = noteSaved;

  // Registered before the program's own listeners: while the panel is open,
  // a key struck in the page is the panel's business, never the program's,
  // and so is a click or a tap on what shows of the program's screen.
  window.addEventListener('keydown', function (e) {
    if (!open) return;
    e.stopImmediatePropagation();
    e.preventDefault();
    if (e.key === 'Escape') close();
  }, true);
  ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'touchstart',
   'touchend'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      if (!open || button.contains(e.target)) return;
      e.stopImmediatePropagation();
      if (e.cancelable) e.preventDefault();
    }, { capture: true, passive: false });
  });

  var holding = null;
  var lastPointer = 'mouse';
  function letGo() {
    if (holding !== null) clearTimeout(holding);
    holding = null;
    button.classList.remove('tenu');
  }
  button.addEventListener('pointerdown', function (e) {
    lastPointer = e.pointerType || 'mouse';
    if (lastPointer === 'mouse') return;
    e.preventDefault();
    letGo();
    button.classList.add('tenu');
    holding = setTimeout(function () {
      holding = null;
      button.classList.remove('tenu');
      openPanel();
    }, HOLD_MS);
  });
  ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
    button.addEventListener(type, letGo);
  });
  button.addEventListener('click', function (e) {
    e.preventDefault();
    // The click a touch ends with is not one: the hold opens. A click
    // without a pointer (the keyboard, assistive tools) opens.
    var by = e.pointerType || lastPointer;
    if (e.detail !== 0 && by !== 'mouse') return;
    openPanel();
  });
  // A click on the button must not take the keyboard from the screen first.
  button.addEventListener('mousedown', function (e) { e.preventDefault(); });
  document.addEventListener('DOMContentLoaded', function () { document.body.appendChild(button); });
  if (document.body) document.body.appendChild(button);
  // The dot shows when a week has passed, in a page left open too.
  setInterval(refresh, 60 * 60 * 1000);
  document.addEventListener('visibilitychange', refresh);
  if (self.on()) askToKeep();
  return self;
})();
