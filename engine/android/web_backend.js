// The page's side of engine/android/web_backend.cpp: the game's calls as DOM events, and
// window.veltrap.sendMessage for the page's answers.
mergeInto(LibraryManager.library, {
  $VeltrapBridge: {
    // Longer texts are refused here, before they are copied in; the game's queue takes at most
    // 4096 bytes and refuses the rest with a warning in the log.
    maxCopied: 65536,
    page: function() {
      if (typeof window === 'undefined') return null;
      window.veltrap = window.veltrap || {};
      return window.veltrap;
    },
  },

  veltrap_bridge_host__deps: ['$VeltrapBridge'],
  veltrap_bridge_host: function() {
    var page = VeltrapBridge.page();
    return page && page.host === true ? 1 : 0;
  },

  veltrap_bridge_listen__deps: ['$VeltrapBridge', 'malloc', 'free'],
  veltrap_bridge_listen: function() {
    var page = VeltrapBridge.page();
    if (!page) return;
    page.sendMessage = function(object, method, text) {
      var parts = [String(object), String(method), text === undefined ? '' : String(text)];
      var sizes = parts.map(function(p) { return lengthBytesUTF8(p) + 1; });
      if (sizes.some(function(n) { return n > VeltrapBridge.maxCopied; })) {
        console.warn('veltrap: sendMessage refused a text of more than ' +
                     VeltrapBridge.maxCopied + ' bytes');
        return false;
      }
      var pointers = parts.map(function(p, i) {
        var at = _malloc(sizes[i]);
        stringToUTF8(p, at, sizes[i]);
        return at;
      });
      try {
        return Module['_veltrap_bridge_answer'](pointers[0], pointers[1], pointers[2]) !== 0;
      } finally {
        pointers.forEach(function(at) { _free(at); });
      }
    };
  },

  veltrap_bridge_dispatch__deps: ['$VeltrapBridge'],
  veltrap_bridge_dispatch: function(type, detailJson) {
    if (typeof window === 'undefined' || typeof CustomEvent === 'undefined') return;
    var detail = JSON.parse(UTF8ToString(detailJson));
    window.dispatchEvent(new CustomEvent(UTF8ToString(type), {detail: detail}));
  },
});
