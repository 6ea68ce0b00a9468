// One call into the module at a time. A call that waits (a box, a read, a pause) suspends
// the module; until it returns, timer ticks are skipped (as a tick that arrives inside a
// running handler is on the desktop) and input waits in a queue, which the window object
// empties when it lets waiting messages run, or which runs once the call has returned;
// then a paint the window asked for runs.
'use strict';

class KorvaneCallQueue {
  constructor(timers) {
    this.timers = timers;
    this.module = null;
    this.busy = false;
    this.inputs = [];
    this.paintDue = false;
    this.ticking = new Map();  // timer id -> stop
  }

  // The module, once created: waiting input runs from now on.
  attach(module) {
    this.module = module;
  }

  async call(name, types = [], args = []) {
    this.busy = true;
    try {
      await this.module.ccall(name, null, types, args, { async: true });
    } finally {
      this.busy = false;
    }
    this.afterCall();
  }

  afterCall() {
    if (this.busy || this.module === null) return;
    if (this.inputs.length > 0) {
      this.call('korvane_run_input');
    } else if (this.paintDue) {
      this.paintDue = false;
      this.call('korvane_paint');
    }
  }

  // Typed input for the window object (input_routing.js). A move is no news once a newer
  // one waits behind it.
  enqueue(input) {
    const last = this.inputs[this.inputs.length - 1];
    if (input.kind === 'move' && last && last.kind === 'move') this.inputs.pop();
    this.inputs.push(input);
    this.afterCall();
  }

  nextInput() {
    return this.inputs.length > 0 ? this.inputs.shift() : null;
  }

  paintWanted() {
    this.paintDue = true;
  }

  startTimer(id, periodMs) {
    this.stopTimer(id);
    this.ticking.set(id, this.timers.every(periodMs, () => {
      if (!this.busy) this.call('korvane_timer', ['number'], [id]);
    }));
  }

  stopTimer(id) {
    const stop = this.ticking.get(id);
    if (stop) stop();
    this.ticking.delete(id);
  }
}

if (typeof module !== 'undefined') module.exports = { KorvaneCallQueue };
