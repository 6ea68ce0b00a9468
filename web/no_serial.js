// Without Web Serial (another browser, or a page not served over HTTPS or from localhost)
// the updater cannot reach the charger: the page says what works instead of failing.
'use strict';

if (!('serial' in navigator)) {
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('app').hidden = true;
    document.getElementById('no-serial').hidden = false;
  });
}
