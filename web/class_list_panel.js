// The class list in the teacher's panel: the pupils with a learning plan and
// the measures ticked for each, edited in a small table. It is kept in this
// browser's localStorage as the CSV text the native program keeps beside its
// notebook (liste-de-la-classe.csv), downloaded with the notebook and taken
// back by an import that knows it by its header. The program reads it as it
// starts (stores/page_notebook.cpp): a change counts from the next reload.
var OrbelineClassList = (function () {
  'use strict';
  var KEY = 'orbeline.liste-de-la-classe';
  var HEADER = 'eleve;temps_majore;lettres_espacees';
  var TIMES = [['', 'non'], ['oui', 'oui (1/3)'], ['1/4', '1/4'], ['1/2', '1/2']];
  var self = {};

  function storage() { try { return window.localStorage; } catch (e) { return null; } }
  // The list's text as kept (without the byte-order mark); '' for none.
  self.text = function () {
    var s = storage();
    return (s && s.getItem(KEY)) || '';
  };
  function keep(text) {
    var s = storage();
    if (!s) return false;
    try {
      if (text) s.setItem(KEY, text); else s.removeItem(KEY);
      return true;
    } catch (e) {
      return false;
    }
  }

  // A line's cells as the panel writes them, or as a spreadsheet saved them
  // (';' or ',', quotes); the program's reader is the one that decides.
  function cellsOf(line, separator) {
    var cells = [], cell = '', quoted = false;
    for (var i = 0; i < line.length; ++i) {
      var c = line[i];
      if (quoted) {
        if (c === '"' && line[i + 1] === '"') { cell += '"'; ++i; } else if (c === '"') quoted = false; else cell += c;
      } else if (c === '"') {
        quoted = true;
      } else if (c === separator) {
        cells.push(cell.trim()); cell = '';
      } else {
        cell += c;
      }
    }
    cells.push(cell.trim());
    return cells;
  }
  function withoutMark(text) { return text.charCodeAt(0) === 0xFEFF ? text.slice(1) : text; }

  // Whether a file's text is a class list: its header names the pupil and
  // a measure, where a notebook's names the date and the activity.
  self.isClassList = function (text) {
    var first = withoutMark(text).split(/\r?\n/)[0].toLowerCase();
    var cells = cellsOf(first, first.split(';').length >= first.split(',').length ? ';' : ',');
    return cells.indexOf('eleve') >= 0 &&
      (cells.indexOf('temps_majore') >= 0 || cells.indexOf('lettres_espacees') >= 0);
  };

  // The pupils of a text, for the table: { name, time, spaced }.
  self.pupils = function (text) {
    var lines = withoutMark(text).split(/\r?\n/);
    var head = lines[0].toLowerCase();
    var separator = head.split(';').length >= head.split(',').length ? ';' : ',';
    var names = cellsOf(head, separator);
    var at = function (name, fallback) { var i = names.indexOf(name); return i >= 0 ? i : fallback; };
    var hasHeader = names.indexOf('eleve') >= 0;
    var name = at('eleve', 0), time = at('temps_majore', 1), spaced = at('lettres_espacees', 2);
    var out = [];
    lines.slice(hasHeader ? 1 : 0).forEach(function (line) {
      if (!line.trim()) return;
      var c = cellsOf(line, separator);
      var t = (c[time] || '').toLowerCase();
      out.push({ name: c[name] || '', time: t === 'non' ? '' : t === '1/3' ? 'oui' : t,
                 spaced: (c[spaced] || '').toLowerCase() === 'oui' });
    });
    return out;
  };

  function cell(text) { return /[;"\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text; }
  self.textOf = function (pupils) {
    var rows = pupils.filter(function (p) { return p.name.trim(); });
    if (!rows.length) return '';
    return HEADER + '\n' + rows.map(function (p) {
      return cell(p.name.trim()) + ';' + p.time + ';' + (p.spaced ? 'oui' : '');
    }).join('\n') + '\n';
  };

  // The table in the panel's document `d`; `say` gives the teacher a line.
  self.wire = function (d, say) {
    var body = d.getElementById('liste-eleves');
    var pupils = self.pupils(self.text());
    function save() {
      if (!keep(self.textOf(pupils)))
        say('Ce navigateur ne laisse pas garder la liste de la classe.');
      else
        say('Liste de la classe gardée : elle s\u2019applique au prochain rechargement de la page.');
    }
    function draw() {
      body.textContent = '';
      pupils.forEach(function (p, index) {
        var tr = d.createElement('tr');
        var name = d.createElement('input');
        name.type = 'text';
        name.value = p.name;
        name.setAttribute('aria-label', 'Nom de l\u2019élève');
        name.addEventListener('change', function () { p.name = name.value; save(); });
        var time = d.createElement('select');
        time.setAttribute('aria-label', 'Temps majoré');
        TIMES.forEach(function (t) {
          var o = d.createElement('option');
          o.value = t[0];
          o.textContent = t[1];
          time.appendChild(o);
        });
        time.value = TIMES.some(function (t) { return t[0] === p.time; }) ? p.time : '';
        time.addEventListener('change', function () { p.time = time.value; save(); });
        var spaced = d.createElement('input');
        spaced.type = 'checkbox';
        spaced.checked = p.spaced;
        spaced.setAttribute('aria-label', 'Lettres espacées');
        spaced.addEventListener('change', function () { p.spaced = spaced.checked; save(); });
        var remove = d.createElement('button');
        remove.type = 'button';
        remove.textContent = 'Retirer';
        remove.addEventListener('click', function () { pupils.splice(index, 1); save(); draw(); });
        [name, time, spaced, remove].forEach(function (e) {
          var td = d.createElement('td');
          td.appendChild(e);
          tr.appendChild(td);
        });
        body.appendChild(tr);
      });
    }
    d.getElementById('liste-ajouter').addEventListener('click', function () {
      pupils.push({ name: '', time: 'oui', spaced: false });
      draw();
      var inputs = body.querySelectorAll('input[type="text"]');
      inputs[inputs.length - 1].focus();
    });
    self.redraw = function () { pupils = self.pupils(self.text()); draw(); };
    draw();
  };

  // The list another device's codes brought, merged by the program
  // (stores/page_notebook.cpp), kept in place of this one and shown.
  self.keepText = function (text) {
    if (!keep(text)) return false;
    if (self.redraw) self.redraw();
    return true;
  };

  // An imported list replaces the one kept; a line for the teacher.
  self.importText = function (text) {
    var pupils = self.pupils(text);
    if (!keep(self.textOf(pupils))) return 'Ce navigateur ne laisse pas garder la liste de la classe.';
    if (self.redraw) self.redraw();
    return 'Liste de la classe importée : ' + pupils.length + (pupils.length > 1 ? ' élèves' : ' élève') +
      ' ; elle s\u2019applique au prochain rechargement de la page.';
  };

  // Downloaded beside the notebook, as the native program keeps it.
  self.download = function (d) {
    var text = self.text();
    if (!text) return;
    var a = d.createElement('a');
    a.href = URL.createObjectURL(new Blob(['\ufeff' + text], { type: 'text/csv;charset=utf-8' }));
    a.download = 'liste-de-la-classe.csv';
    d.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
  };
  return self;
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelineClassList;
