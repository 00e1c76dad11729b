// Opens links meant for a new window in the user's browser instead of the page.
(function () {
  'use strict';
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = event.composedPath().find(function (node) {
      return node instanceof Element && node.nodeName.toUpperCase() === 'A';
    });
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    event.preventDefault();
    window.__VESPARO_BRIDGE__.invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
