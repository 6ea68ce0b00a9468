// After one visit the page works without the internet: the service worker
// (service_worker.js) keeps the page, the module and the art, and a new version is taken
// on a later visit once all of it has arrived.
'use strict';

if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service_worker.js').catch(() => {
      // Not kept for offline use (a private window, or storage refused): the page works on.
    });
  });
}
