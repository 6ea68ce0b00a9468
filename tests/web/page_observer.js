// Runs in the page before its own scripts, for the tests and the benchmark only: watches
// what the page shows, as a person and a screen reader meet it, and keeps every change
// with its time. The window's parts are read from the words the page writes into the
// canvas's fallback content (usb-lamp, charger-lamp, version, message, action, progress,
// link); also the title, the first drawing on the canvas, the tab's visibility, and every
// breach of the page's security policy. The shipped page has no hook of its own for this.
(() => {
  const history = { title: [], visibility: [] };
  const seen = { firstDraw: null, violations: [] };
  const waiters = [];

  const now = (part) => {
    const h = history[part];
    return h && h.length > 0 ? h[h.length - 1].text : '';
  };
  const note = (part, text, at) => {
    const h = history[part] || (history[part] = []);
    if (h.length === 0 || h[h.length - 1].text !== text) h.push({ text, at });
  };

  function record() {
    const at = performance.now();
    for (const element of document.querySelectorAll('#window-words [data-part]')) {
      note(element.dataset.part, element.hidden ? '' : element.textContent, at);
    }
    note('title', document.title, at);
    for (let i = waiters.length - 1; i >= 0; --i) {
      if (now(waiters[i].part) === waiters[i].text) waiters.splice(i, 1)[0].resolve(at);
    }
  }

  // The first picture drawn on the window's canvas, then the canvas is left alone.
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    if (this.canvas.id === 'window') {
      seen.firstDraw = performance.now();
      CanvasRenderingContext2D.prototype.drawImage = drawImage;
    }
    return drawImage.apply(this, args);
  };

  document.addEventListener('securitypolicyviolation', (event) => {
    seen.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
  note('visibility', document.visibilityState, performance.now());
  document.addEventListener('visibilitychange', () => note('visibility', document.visibilityState, performance.now()));
  document.addEventListener('DOMContentLoaded', () => {
    record();
    new MutationObserver(record).observe(document.documentElement,
      { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['hidden'] });
  });

  window.korvaneSeen = {
    now,
    history: (part) => (history[part] || []).map((h) => ({ ...h })),
    // Resolves with the time once `part` says `text` (at once when it does already).
    when: (part, text) => new Promise((resolve) => {
      if (now(part) === text) resolve(performance.now());
      else waiters.push({ part, text, resolve });
    }),
    firstDraw: () => seen.firstDraw,
    violations: () => [...seen.violations],
  };
})();
