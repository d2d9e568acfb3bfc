// The driver under a page's WebGL, as WEBGL_debug_renderer_info names it; "" when the browser
// does not say.
mergeInto(LibraryManager.library, {
  veltrap_unmasked_renderer: function(into, size) {
    var name = '';
    try {
      var info = GLctx && GLctx.getExtension('WEBGL_debug_renderer_info');
      if (info) name = String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) || '');
    } catch (e) {
      name = '';
    }
    stringToUTF8(name, into, size);
  },
});
