// The teacher panel's calls into the program's C++ (stores/page_notebook.cpp):
// the file's start, the report and the import, the same code as the native
// program's. Texts and bytes go in through the heap (a whole notebook is too
// large for the stack); each answer is a string of the program's that is
// handed back to it once read.
var OrbelineBridge = (function () {
  'use strict';

  /* global Module, _malloc, _free, HEAPU8, stringToUTF8, lengthBytesUTF8, UTF8ToString */
  // Each value: a string (as UTF-8 with its end), bytes (a Uint8Array,
  // given as the pointer and then its length) or a number.
  function call(name, values) {
    var given = [];
    var args = [];
    values.forEach(function (v) {
      if (typeof v === 'string') {
        var size = lengthBytesUTF8(v) + 1;
        var p = _malloc(size);
        stringToUTF8(v, p, size);
        given.push(p);
        args.push(p);
      } else if (v instanceof Uint8Array) {
        var q = _malloc(Math.max(1, v.length));
        HEAPU8.set(v, q);
        given.push(q);
        args.push(q, v.length);
      } else {
        args.push(v);
      }
    });
    // Called directly: ccall hands back a promise while the program sleeps.
    var pointer;
    try {
      pointer = Module['_' + name].apply(null, args);
    } finally {
      given.forEach(function (p) { _free(p); });
    }
    var text = UTF8ToString(pointer);
    Module._orbeline_free(pointer);
    return text;
  }

  // A file's text as its lines, each with its line end.
  function linesOf(text) {
    return text.split(/(?<=\n)/).filter(function (l) { return l.length > 0; });
  }

  return {
    // Whether the program has started (the panel may open before).
    ready: function () {
      return typeof Module !== 'undefined' && typeof Module._orbeline_report === 'function';
    },
    // The file's start: the byte-order mark (which the page's UTF-8
    // decoding drops) and the header.
    fileStart: function () {
      var start = call('orbeline_file_start', []);
      return start.charCodeAt(0) === 0xFEFF ? start : '\ufeff' + start;
    },
    // The report of a whole file, as an HTML page, of the days of `period`
    // ({ from, to }, "AAAA-MM-JJ" or '' for an open side; none: every day).
    report: function (file, pagePerPupil, period) {
      var p = period || { from: '', to: '' };
      return call('orbeline_report', [file, pagePerPupil ? 1 : 0, p.from, p.to]);
    },
    // The rows of a file's bytes that `stored` (the file's text) lacks:
    // { added, unreadable, lines }.
    newRows: function (stored, bytes) {
      var answer = call('orbeline_import', [stored, bytes]);
      var first = answer.indexOf('\n');
      var counts = answer.slice(0, first).split(';');
      return { added: Number(counts[0]), unreadable: Number(counts[1]),
               lines: linesOf(answer.slice(first + 1)) };
    },
    // The same for one of several files the teacher chose, named: also the
    // line that says how many rows it gave and how many were already there.
    newRowsNamed: function (name, stored, bytes) {
      var answer = call('orbeline_import_named', [stored, name, bytes]);
      var first = answer.indexOf('\n');
      var second = answer.indexOf('\n', first + 1);
      var counts = answer.slice(0, first).split(';');
      return { added: Number(counts[0]), unreadable: Number(counts[1]),
               line: answer.slice(first + 1, second), lines: linesOf(answer.slice(second + 1)) };
    },
    // This device's name in its QR codes, from two random 32-bit numbers.
    deviceId: function (high, low) { return call('orbeline_device_id', [high >>> 0, low >>> 0]); },
    // The QR codes' texts that carry a file's rows (of `since`, "AAAA-MM-JJ",
    // and after; '' for all) from `device`.
    pack: function (file, device, since) {
      return call('orbeline_pack', [file, device, since || '']).split('\n').filter(Boolean);
    },
    // The codes read since the camera opened: none.
    collectRestart: function () { Module._orbeline_collect_restart(); },
    // One code read: { kind (refused, read, again, complete), message,
    // classList, lines }: complete, the rows of its device that `stored`
    // lacks, and what became of the class list its codes carried ('' for none).
    collect: function (stored, code) {
      var answer = call('orbeline_collect', [stored, code]);
      var first = answer.indexOf('\n');
      var second = answer.indexOf('\n', first + 1);
      var third = answer.indexOf('\n', second + 1);
      return { kind: answer.slice(0, first), message: answer.slice(first + 1, second),
               classList: answer.slice(second + 1, third), lines: linesOf(answer.slice(third + 1)) };
    },
    // The devices begun and not complete, each with its missing parts.
    collectMissing: function () {
      return call('orbeline_collect_missing', []).split('\n').filter(Boolean);
    },
    linesOf: linesOf,
  };
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelineBridge;
