// The page's side of engine/net/http_fetch.cpp: one fetch per request, with the limits of the
// desktop's transfers. No redirect is followed (a redirect fails the request), no cookies are sent,
// nothing is taken from the browser's cache.
mergeInto(LibraryManager.library, {
  $VeltrapFetch: {next: 1, transfers: {}},

  veltrap_fetch_start__deps: ['$VeltrapFetch'],
  veltrap_fetch_start: function(urlPointer, timeoutMs, answerMs, maxBytes) {
    var url = UTF8ToString(urlPointer);
    var id = VeltrapFetch.next++;
    var t = {done: false, status: 0, body: new Uint8Array(0), error: '', abort: null};
    VeltrapFetch.transfers[id] = t;
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var why = '';
    var stop = function(reason) {
      if (t.done) return;
      why = reason;
      if (controller) controller.abort();
    };
    var whole = setTimeout(function() { stop('timed out after ' + timeoutMs + ' ms'); }, timeoutMs);
    var answer = setTimeout(function() { stop('no answer within ' + answerMs + ' ms'); }, answerMs);
    t.abort = function() { stop('let go of before it ended'); };
    var end = function(error) {
      if (t.done) return;
      clearTimeout(whole);
      clearTimeout(answer);
      t.error = error;
      t.done = true;
    };
    var failed = function(e) { end(why || ('the fetch failed: ' + (e && e.message ? e.message : e))); };
    if (typeof fetch !== 'function') {
      end('this page has no fetch');
      return id;
    }
    fetch(url, {redirect: 'error', credentials: 'omit', cache: 'no-store',
                signal: controller ? controller.signal : undefined})
      .then(function(response) {
        clearTimeout(answer);
        t.status = response.status;
        if (response.status < 200 || response.status > 299) {
          end('HTTP status ' + response.status);
          if (controller) controller.abort();
          return;
        }
        var announced = Number(response.headers.get('content-length'));
        if (announced > maxBytes) {
          end('the body is longer than ' + maxBytes + ' bytes');
          if (controller) controller.abort();
          return;
        }
        var chunks = [];
        var size = 0;
        var finishBody = function() {
          var body = new Uint8Array(size);
          var at = 0;
          chunks.forEach(function(c) { body.set(c, at); at += c.length; });
          t.body = body;
          end('');
        };
        if (!response.body || !response.body.getReader) {
          return response.arrayBuffer().then(function(buffer) {
            if (buffer.byteLength > maxBytes) return end('the body is longer than ' + maxBytes + ' bytes');
            chunks.push(new Uint8Array(buffer));
            size = buffer.byteLength;
            finishBody();
          });
        }
        var reader = response.body.getReader();
        var pump = function() {
          return reader.read().then(function(part) {
            if (t.done) return;
            if (part.done) return finishBody();
            size += part.value.length;
            if (size > maxBytes) {
              end('the body is longer than ' + maxBytes + ' bytes');
              if (controller) controller.abort();
              return;
            }
            chunks.push(part.value);
            return pump();
          });
        };
        return pump();
      })
      .catch(failed);
    return id;
  },

  veltrap_fetch_done__deps: ['$VeltrapFetch'],
  veltrap_fetch_done: function(id) {
    var t = VeltrapFetch.transfers[id];
    return !t || t.done ? 1 : 0;
  },

  veltrap_fetch_status__deps: ['$VeltrapFetch'],
  veltrap_fetch_status: function(id) {
    var t = VeltrapFetch.transfers[id];
    return t ? t.status : 0;
  },

  veltrap_fetch_body_size__deps: ['$VeltrapFetch'],
  veltrap_fetch_body_size: function(id) {
    var t = VeltrapFetch.transfers[id];
    return t ? t.body.length : 0;
  },

  veltrap_fetch_copy_body__deps: ['$VeltrapFetch'],
  veltrap_fetch_copy_body: function(id, into) {
    var t = VeltrapFetch.transfers[id];
    if (t) HEAPU8.set(t.body, into);
  },

  veltrap_fetch_error_size__deps: ['$VeltrapFetch'],
  veltrap_fetch_error_size: function(id) {
    var t = VeltrapFetch.transfers[id];
    return t ? lengthBytesUTF8(t.error) : lengthBytesUTF8('the request was forgotten');
  },

  veltrap_fetch_copy_error__deps: ['$VeltrapFetch'],
  veltrap_fetch_copy_error: function(id, into, size) {
    var t = VeltrapFetch.transfers[id];
    stringToUTF8(t ? t.error : 'the request was forgotten', into, size);
  },

  veltrap_fetch_forget__deps: ['$VeltrapFetch'],
  veltrap_fetch_forget: function(id) {
    var t = VeltrapFetch.transfers[id];
    if (!t) return;
    if (!t.done) t.abort();
    delete VeltrapFetch.transfers[id];
  },
});
