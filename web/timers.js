// The page's waits: the pauses the charger's protocol asks for, the deadlines of reads and
// writes, and the window's timer. A browser holds a page's own timers back in a tab the
// person has left (to about one a second, later to once a minute), which would stretch
// every 100 ms pause after a block to a second; a worker's timers keep their time. So a
// wait runs on the page's own timer, and while the tab is hidden on the worker's too, and
// ends with whichever fires first. Neither fires early. The worker is asked only while the
// tab is hidden: a message to it costs the page about as much as a block's own work.
'use strict';

class KorvaneTimers {
  // `workerUrl`: the second clock (web/timer_worker.js); without one (no workers, as in
  // node) the page's own timers serve alone.
  constructor(workerUrl) {
    this.worker = null;
    this.next = 1;
    this.waiting = new Map();  // id -> { due, fire(), onWorker }
    if (workerUrl && typeof Worker !== 'undefined' && typeof document !== 'undefined') {
      try {
        this.worker = new Worker(workerUrl);
        this.worker.onmessage = (event) => this.fire(event.data);
        this.worker.onerror = () => { this.worker = null; };
        // The waits already running when the tab goes to the background are handed to
        // the worker too, for what is left of them.
        document.addEventListener('visibilitychange', () => {
          if (!document.hidden) return;
          for (const [id, wait] of this.waiting) this.toWorker(id, wait);
        });
      } catch (e) {
        this.worker = null;  // the page's own timers still serve
      }
    }
  }

  toWorker(id, wait) {
    if (this.worker === null || wait.onWorker || wait.lenient) return;
    wait.onWorker = true;
    this.worker.postMessage({ id, ms: Math.max(0, wait.due - performance.now()) });
  }

  // A wait of `ms`: { done, a promise resolved once it has passed; cancel(), which ends
  // it without resolving }. A `lenient` wait is a bound that only a failure reaches (a
  // write that never ends): it stays on the page's own timer, which in a hidden tab may
  // end it up to about a second late.
  after(ms, { lenient = false } = {}) {
    const id = this.next++;
    let resolve;
    const done = new Promise((r) => { resolve = r; });
    const wait = { due: performance.now() + ms, onWorker: false, own: 0, resolve, lenient };
    wait.own = setTimeout(() => this.fire(id), ms);
    this.waiting.set(id, wait);
    if (typeof document !== 'undefined' && document.hidden) this.toWorker(id, wait);
    return {
      done,
      cancel: () => {
        if (!this.waiting.delete(id)) return;
        clearTimeout(wait.own);
        if (wait.onWorker) this.worker.postMessage({ cancel: id });
      },
    };
  }

  fire(id) {
    const wait = this.waiting.get(id);
    if (!wait) return;
    this.waiting.delete(id);
    clearTimeout(wait.own);
    wait.resolve();
  }

  // Calls `tick` every `periodMs` until the returned function is called.
  every(periodMs, tick) {
    let wait = null;
    let stopped = false;
    const next = () => {
      wait = this.after(periodMs);
      wait.done.then(() => {
        if (stopped) return;
        next();
        tick();
      });
    };
    next();
    return () => {
      stopped = true;
      wait.cancel();
    };
  }
}

if (typeof module !== 'undefined') module.exports = { KorvaneTimers };
