// The class notebook's rows in this browser's IndexedDB (a school year's
// rows are more than localStorage takes): one record per row, its line of
// the file, in the order stored. Every tab of the page works on this one
// store, so nothing is written from what a tab last read: rows are only
// added (an import works out the rows the store lacks inside the very
// transaction that adds them), the one deletion is the teacher's erase of
// the rows she was shown, and every change is announced to the other tabs,
// which read the rows again. Nothing acts on the rows before they are read.
var OrbelineStore = (function () {
  'use strict';
  var NAME = 'orbeline-carnet';
  var ROWS = 'lignes';

  function storageOf() {
    try { return typeof localStorage !== 'undefined' ? localStorage : null; } catch (e) { return null; }
  }

  // options: indexedDB, IDBKeyRange, BroadcastChannel and localStorage (the
  // browser's by default; null for none), name (the database's).
  function open(options) {
    options = options || {};
    var factory = 'indexedDB' in options ? options.indexedDB
                                         : (typeof indexedDB !== 'undefined' ? indexedDB : null);
    var KeyRange = options.IDBKeyRange || (typeof IDBKeyRange !== 'undefined' ? IDBKeyRange : null);
    var Channel = 'BroadcastChannel' in options ? options.BroadcastChannel
        : (typeof BroadcastChannel !== 'undefined' ? BroadcastChannel : null);
    var name = options.name || NAME;
    var local = 'localStorage' in options ? options.localStorage : storageOf();
    var CHANGE_KEY = name + '.change';

    var db = null;
    var state = 'reading';    // then 'ready', or 'none' (no database here)
    var lines = [];           // the rows as last read
    var lastKey = null;       // the last row's key, as last read
    var reads = 0;            // reads asked for and not answered yet
    var watchers = [];
    var channel = null;
    var self = {};

    function tell() { watchers.slice().forEach(function (f) { f(self); }); }
    function broken() { state = 'none'; tell(); }

    // Reads every row again (after a change here or in another tab); the
    // last read asked for is the one kept, and `then` is called once a read
    // as new as it is done.
    var afterRead = [];
    function read(then) {
      if (typeof then === 'function') afterRead.push(then);
      if (!db) return;
      var mine = ++reads;
      try {
        var tx = db.transaction(ROWS);
        var store = tx.objectStore(ROWS);
        var values = store.getAll();
        var keys = store.getAllKeys();
        tx.oncomplete = function () {
          if (mine !== reads) return;
          lines = values.result;
          lastKey = keys.result.length ? keys.result[keys.result.length - 1] : null;
          state = 'ready';
          var waiting = afterRead;
          afterRead = [];
          tell();
          waiting.forEach(function (f) { f(); });
        };
        tx.onabort = function () { if (mine === reads && state !== 'ready') broken(); };
      } catch (e) {
        if (state !== 'ready') broken();
      }
    }
    // After a change: read again here, and have every other tab do so
    // (where there is no BroadcastChannel, as in Safari before 15.4, by a
    // key of localStorage, whose change the other tabs hear of).
    function changed(then) {
      try {
        if (channel) channel.postMessage('changed');
        else if (local) local.setItem(CHANGE_KEY, String(Date.now()) + Math.random());
      } catch (e) { /* this tab's read below holds */ }
      read(then);
    }

    // One read-write transaction; `fill(store)` queues its requests and
    // gives what the promise resolves to once the transaction is on disk.
    // The promise rejects when the browser refused it (storage full, gone).
    function write(fill) {
      return new Promise(function (resolve, reject) {
        if (!db || state !== 'ready') { reject(new Error('not read yet')); return; }
        var outcome;
        try {
          var tx = db.transaction(ROWS, 'readwrite');
          // Resolved once the rows are read again: what is shown is what is stored.
          tx.oncomplete = function () { changed(function () { resolve(outcome); }); };
          tx.onabort = function () { reject(tx.error || new Error('aborted')); };
          outcome = fill(tx.objectStore(ROWS), tx);
        } catch (e) {
          try { if (tx) tx.abort(); } catch (ignored) { /* already over */ }
          reject(e);
        }
      });
    }

    self.state = function () { return state; };
    self.ready = function () { return state === 'ready'; };
    // The rows as last read: the lines of the file after its header.
    self.lines = function () { return lines.slice(); };
    self.text = function () { return lines.join(''); };
    self.count = function () { return lines.length; };
    // f(store) after every read, from this tab's changes or another's.
    self.watch = function (f) { watchers.push(f); };
    // Reads the rows again; a promise of the read.
    self.reread = function () { return new Promise(function (resolve) { read(resolve); }); };

    // Adds the rows (lines), in their order.
    self.add = function (rows) {
      return write(function (store) {
        rows.forEach(function (line) { store.add(line); });
        return rows.length;
      });
    };

    // Adds what `pick(storedLines)` gives ({ lines: [...], ...}) for the
    // rows stored at the moment, read in the same transaction: an import
    // made in one tab while another adds rows loses none of either.
    self.addMissing = function (pick) {
      return write(function (store, tx) {
        var result = { lines: [] };
        var all = store.getAll();
        all.onsuccess = function () {
          try {
            result = pick(all.result);
            result.lines.forEach(function (line) { store.add(line); });
          } catch (e) {
            tx.abort();
          }
        };
        return { get: function () { return result; } };
      }).then(function (box) { return box.get(); });
    };

    // Where the rows read so far end: what the teacher is shown and asked
    // about before an erase.
    self.mark = function () { return { key: lastKey, count: lines.length }; };
    // Erases the rows up to `mark` (the last read's, by default); rows
    // another tab added since stay. How many were erased.
    self.eraseShown = function (mark) {
      var upTo = mark || self.mark();
      return write(function (store) {
        if (upTo.key !== null) store.delete(KeyRange.upperBound(upTo.key));
        return upTo.count;
      });
    };

    self.close = function () {
      if (channel) channel.close();
      channel = null;
      if (db) db.close();
      db = null;
    };

    if (!factory) {
      state = 'none';
      return self;
    }
    try {
      var request = factory.open(name, 1);
      request.onupgradeneeded = function () {
        request.result.createObjectStore(ROWS, { autoIncrement: true });
      };
      request.onsuccess = function () {
        db = request.result;
        // Another tab's newer page asks for the database: give it way.
        db.onversionchange = function () { db.close(); db = null; };
        if (Channel) {
          try {
            channel = new Channel(name);
            channel.onmessage = function () { read(); };
          } catch (e) { channel = null; }
        }
        if (!channel && local && typeof window !== 'undefined') {
          window.addEventListener('storage', function (e) { if (e.key === CHANGE_KEY) read(); });
        }
        read();
      };
      request.onerror = broken;
      request.onblocked = function () { /* waits for the other tab */ };
    } catch (e) {
      state = 'none';
    }
    return self;
  }

  // An import: the rows of a file's bytes that the store lacks, added to
  // it. newRows(storedText, bytes) is the program's rule (the C++ reader
  // and merge, stores/page_import.hpp), which gives { added, unreadable,
  // lines }; rows still waiting to be stored count as there. Resolves to
  // that answer once the rows are stored.
  function importFile(store, bytes, newRows, waiting) {
    if (!store.ready()) return Promise.reject(new Error('not read yet'));
    return store.addMissing(function (stored) {
      return newRows(stored.concat(waiting || []).join(''), bytes);
    });
  }

  return { open: open, importFile: importFile };
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelineStore;
