// The page's own parts in node, each against a scripted counterpart: the call queue (one
// call into the module at a time, ticks skipped inside a call, input kept for later) and
// the timers (the worker asked only while the tab is hidden, and not for a write's bound;
// never early, never twice).
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { KorvaneCallQueue } = require('../../web/call_queue.js');
const { KorvaneTimers } = require('../../web/timers.js');

// A module whose calls end when the test says so.
function scriptedModule() {
  const calls = [];
  return {
    calls,
    ccall(name, returns, types, args) {
      let end;
      const done = new Promise((resolve) => { end = resolve; });
      calls.push({ name, args, end });
      return done;
    },
    async finish() {
      calls[calls.length - 1].end();
      await new Promise((resolve) => setImmediate(resolve));
    },
  };
}

// Timers whose ticks the test gives.
function scriptedTimers() {
  const ticking = new Map();
  return {
    every(periodMs, tick) { const id = Symbol('timer'); ticking.set(id, tick); return () => ticking.delete(id); },
    tick() { for (const t of ticking.values()) t(); },
    count: () => ticking.size,
  };
}

test('the call queue runs one call at a time', async (t) => {
  await t.test('a tick inside a running call is skipped; the next one runs', async () => {
    const module = scriptedModule();
    const timers = scriptedTimers();
    const queue = new KorvaneCallQueue(timers);
    queue.attach(module);
    queue.startTimer(1, 500);
    const start = queue.call('korvane_start');
    timers.tick();
    assert.deepEqual(module.calls.map((c) => c.name), ['korvane_start']);
    await module.finish();
    await start;
    timers.tick();
    assert.deepEqual(module.calls.map((c) => [c.name, c.args]), [['korvane_start', []], ['korvane_timer', [1]]]);
    queue.stopTimer(1);
    assert.equal(timers.count(), 0);
  });

  await t.test('input waits for the running call, in order, a move replaced by a newer one', async () => {
    const module = scriptedModule();
    const queue = new KorvaneCallQueue(scriptedTimers());
    queue.enqueue({ kind: 'click', x: 1, y: 1 });  // before the module: kept
    queue.attach(module);
    const start = queue.call('korvane_start');
    queue.enqueue({ kind: 'move', x: 2, y: 2 });
    queue.enqueue({ kind: 'move', x: 3, y: 3 });
    queue.enqueue({ kind: 'command', name: 'open-file' });
    queue.paintWanted();
    await module.finish();
    await start;
    assert.deepEqual(module.calls.map((c) => c.name), ['korvane_start', 'korvane_run_input']);
    const taken = [];
    for (let input = queue.nextInput(); input !== null; input = queue.nextInput()) taken.push(input);
    assert.deepEqual(taken, [{ kind: 'click', x: 1, y: 1 }, { kind: 'move', x: 3, y: 3 },
                             { kind: 'command', name: 'open-file' }]);
    // The paint asked for meanwhile runs once the input has.
    await module.finish();
    assert.deepEqual(module.calls.map((c) => c.name), ['korvane_start', 'korvane_run_input', 'korvane_paint']);
    await module.finish();
    assert.equal(module.calls.length, 3);
  });
});

// A tab that can be hidden, and a worker that keeps what it is asked.
function fakeTab() {
  const listeners = [];
  const posted = [];
  global.document = {
    hidden: false,
    addEventListener: (name, listener) => listeners.push(listener),
  };
  global.Worker = class {
    constructor() { this.onmessage = null; }
    postMessage(message) { posted.push(message); fakeTab.worker = this; }
  };
  return {
    posted,
    hide() { global.document.hidden = true; for (const l of listeners) l(); },
    answer(id) { fakeTab.worker.onmessage({ data: id }); },
    remove() { delete global.document; delete global.Worker; },
  };
}

test('the timers ask the worker only while the tab is hidden, and fire once, never early', async (t) => {
  await t.test('a shown tab: the page\'s own timer alone', async () => {
    const tab = fakeTab();
    try {
      const timers = new KorvaneTimers('timer_worker.js');
      const started = performance.now();
      await timers.after(20).done;
      assert.ok(performance.now() - started >= 19.5);
      assert.deepEqual(tab.posted, []);
    } finally {
      tab.remove();
    }
  });

  await t.test('hidden: the worker keeps the wait, and what is left of one already running', async () => {
    const tab = fakeTab();
    try {
      const timers = new KorvaneTimers('timer_worker.js');
      let fired = 0;
      timers.after(5000).done.then(() => { fired += 1; });
      await new Promise((resolve) => setTimeout(resolve, 10));
      tab.hide();
      const later = timers.after(3000);
      later.done.then(() => { fired += 10; });
      timers.after(2000, { lenient: true }).cancel();  // a write's bound stays with the page
      assert.equal(tab.posted.length, 2);
      assert.ok(tab.posted[0].ms < 5000 && tab.posted[0].ms > 4000, `${tab.posted[0].ms} ms left`);
      assert.ok(tab.posted[1].ms <= 3000 && tab.posted[1].ms > 2990, `${tab.posted[1].ms} ms`);
      tab.answer(tab.posted[0].id);
      tab.answer(tab.posted[0].id);  // a second answer changes nothing
      await new Promise((resolve) => setImmediate(resolve));
      assert.equal(fired, 1);
      later.cancel();
      assert.deepEqual(tab.posted[2], { cancel: tab.posted[1].id });
      tab.answer(tab.posted[1].id);
      await new Promise((resolve) => setImmediate(resolve));
      assert.equal(fired, 1);
    } finally {
      tab.remove();
    }
  });
});
