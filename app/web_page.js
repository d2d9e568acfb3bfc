// The page's side of app/web_page.cpp: the query string, the canvas filling the viewport, the
// record's lock (navigator.locks) and its copies in IndexedDB (IDBFS), window.veltrap and the
// veltrap:* events. docs/web.md is the page's contract.
mergeInto(LibraryManager.library, {
  $VeltrapPage: {
    lock: 0,      // 0 waiting, 1 held, 2 held by another tab, 3 no Web Locks here
    record: 0,    // 0 loading, 1 loaded, 2 unreadable
    folder: '',
    page: function() {
      if (typeof window === 'undefined') return null;
      window.veltrap = window.veltrap || {};
      return window.veltrap;
    },
    dispatch: function(type, detail) {
      if (typeof window === 'undefined' || typeof CustomEvent === 'undefined') return;
      window.dispatchEvent(new CustomEvent(type, {detail: detail}));
    },
    canvas: function() {
      return Module['canvas'] ||
             (typeof document !== 'undefined' ? document.getElementById('canvas') : null);
    },
  },

  veltrap_page_query_size: function() {
    var query = typeof location !== 'undefined' ? location.search : '';
    return lengthBytesUTF8(query);
  },

  veltrap_page_copy_query: function(into, size) {
    stringToUTF8(typeof location !== 'undefined' ? location.search : '', into, size);
  },

  // The canvas covers the viewport in CSS pixels, following every change of its size (a turned
  // phone, the address bar coming and going). SDL draws it at the device pixel ratio from these
  // sizes: this listener is added before SDL's, so SDL reads the new size.
  veltrap_page_fit_canvas__deps: ['$VeltrapPage'],
  veltrap_page_fit_canvas: function() {
    var canvas = VeltrapPage.canvas();
    if (!canvas || typeof window === 'undefined') return;
    var fit = function() {
      canvas.style.position = 'fixed';
      canvas.style.left = '0px';
      canvas.style.top = '0px';
      canvas.style.width = window.innerWidth + 'px';
      canvas.style.height = window.innerHeight + 'px';
    };
    fit();
    window.addEventListener('resize', fit);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', function() {
      fit();
      window.dispatchEvent(new Event('resize'));
    });
  },

  veltrap_page_listen__deps: ['$VeltrapPage', 'malloc', 'free'],
  veltrap_page_listen: function() {
    var page = VeltrapPage.page();
    if (!page) return;
    page.status = function() {
      return JSON.parse(UTF8ToString(Module['_veltrap_page_status']()));
    };
    page.locate = function(path) {
      var text = String(path);
      var size = lengthBytesUTF8(text) + 1;
      var at = _malloc(size);
      stringToUTF8(text, at, size);
      var rect;
      try {
        rect = JSON.parse(UTF8ToString(Module['_veltrap_page_locate'](at)));
      } finally {
        _free(at);
      }
      if (!rect) return null;
      var canvas = VeltrapPage.canvas();
      var box = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0};
      return {x: box.left + rect.x, y: box.top + rect.y, w: rect.w, h: rect.h};
    };
    var hidden = function(isHidden) { Module['_veltrap_page_visibility'](isHidden ? 1 : 0); };
    document.addEventListener('visibilitychange', function() {
      hidden(document.visibilityState === 'hidden');
    });
    window.addEventListener('pagehide', function() { hidden(true); });
    window.addEventListener('pageshow', function(e) {
      if (e.persisted && document.visibilityState !== 'hidden') hidden(false);
    });
  },

  veltrap_page_dispatch__deps: ['$VeltrapPage'],
  veltrap_page_dispatch: function(type, detailJson) {
    VeltrapPage.dispatch(UTF8ToString(type), JSON.parse(UTF8ToString(detailJson)));
  },

  veltrap_page_shown__deps: ['$VeltrapPage'],
  veltrap_page_shown: function() {
    VeltrapPage.dispatch('veltrap:shown', {ms: performance.now()});
  },

  veltrap_page_error__deps: ['$VeltrapPage'],
  veltrap_page_error: function(message) {
    var text = UTF8ToString(message);
    console.error('veltrap: ' + text);
    VeltrapPage.dispatch('veltrap:error', {message: text});
  },

  // One tab per record: the lock is asked for without waiting and held for the page's life; the
  // browser lets go of it when the tab closes or its process dies.
  veltrap_page_lock__deps: ['$VeltrapPage'],
  veltrap_page_lock: function(namePointer) {
    var name = UTF8ToString(namePointer);
    if (typeof navigator === 'undefined' || !navigator.locks || !navigator.locks.request) {
      VeltrapPage.lock = 3;
      return;
    }
    navigator.locks.request(name, {ifAvailable: true}, function(lock) {
      if (!lock) {
        VeltrapPage.lock = 2;
        return;
      }
      VeltrapPage.lock = 1;
      return new Promise(function() {});
    }).catch(function(e) {
      console.warn('veltrap: the record lock failed: ' + e);
      VeltrapPage.lock = 3;
    });
  },

  veltrap_page_lock_state__deps: ['$VeltrapPage'],
  veltrap_page_lock_state: function() { return VeltrapPage.lock; },

  // The record's folder is IDBFS: loaded from IndexedDB once, before the game opens it.
  veltrap_record_load__deps: ['$VeltrapPage', '$FS', '$IDBFS', '$PATH'],
  veltrap_record_load: function(folderPointer) {
    var folder = PATH.normalize(UTF8ToString(folderPointer));
    VeltrapPage.folder = folder;
    try {
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      console.error('veltrap: cannot keep the record in IndexedDB: ' + e);
      VeltrapPage.record = 2;
      VeltrapPage.folder = '';
      return;
    }
    FS.syncfs(true, function(error) {
      if (error) console.error('veltrap: cannot read the record from IndexedDB: ' + error);
      VeltrapPage.record = error ? 2 : 1;
    });
  },

  veltrap_record_state__deps: ['$VeltrapPage'],
  veltrap_record_state: function() { return VeltrapPage.record; },

  // Copies the record's folder to IndexedDB in one transaction (the files IDBFS's own copy would
  // store, in its format). The transaction is opened and every file put into it before this call
  // returns, in the frame of the commit, so the copy is queued even when the page goes at once;
  // IndexedDB runs such transactions in the order they were opened.
  veltrap_record_flush__deps: ['$VeltrapPage', '$FS', '$IDBFS', '$PATH'],
  veltrap_record_flush: function(whyPointer) {
    var folder = VeltrapPage.folder;
    var db = folder && VeltrapPage.record === 1 ? IDBFS.dbs[folder] : null;
    if (!db) return;
    var why = UTF8ToString(whyPointer);
    var failed = function(error) {
      console.error('veltrap: the record could not be copied to IndexedDB after ' + why + ': ' +
                    error);
      VeltrapPage.dispatch('veltrap:error',
                           {message: 'progress could not be saved in this browser: ' + error});
    };
    try {
      var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.onerror = function(e) {
        failed(transaction.error || e);
        e.preventDefault();
      };
      var started = performance.now();
      transaction.oncomplete = function() {
        VeltrapPage.dispatch('veltrap:saved', {why: why, ms: performance.now() - started});
      };
      // What was there goes first, so a file the game removed is gone from the copy too.
      store.delete(IDBKeyRange.bound(folder + '/', folder + '/\uffff'));
      var walk = function(dir) {
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var path = PATH.join2(dir, name);
          IDBFS.loadLocalEntry(path, function(error, entry) {
            if (error) throw error;
            store.put(entry, path);
          });
          if (FS.isDir(FS.stat(path).mode)) walk(path);
        });
      };
      walk(folder);
      // Committed now rather than once the page's task ends: a page closed right after the
      // commit would abort a transaction that was still open.
      if (transaction.commit) transaction.commit();
    } catch (e) {
      failed(e);
    }
  },
});
