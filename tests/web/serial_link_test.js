// The page's serial link against a scripted port: the waits the module's reads and writes
// turn into, the speed change that closes and reopens the port, and a port that goes away.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { KorvaneSerialLink } = require('../../web/serial_link.js');
const { KorvaneTimers } = require('../../web/timers.js');

const timers = new KorvaneTimers(null);  // the page's own timers alone, as without workers

// A port as Web Serial hands it out: the speed at open, one open at a time, streams that
// must be unlocked before close. `arrive` delivers bytes; `lose` pulls the plug; writes
// are kept, and a stuck port never finishes them.
class ScriptedPort {
  constructor({ held = false, stuck = false } = {}) {
    Object.assign(this, { held, stuck, opens: [], written: [], readable: null, writable: null });
  }

  async open({ baudRate }) {
    if (this.held || this.readable) throw new Error('InvalidStateError');
    this.opens.push(baudRate);
    this.readable = new ReadableStream({ start: (c) => { this.feed = c; } });
    this.writable = new WritableStream({
      write: (chunk) => (this.stuck ? new Promise(() => {}) : this.written.push(...chunk)),
    });
  }

  async close() {
    if (this.readable.locked || this.writable.locked) throw new Error('locked streams');
    this.readable = null;
    this.writable = null;
  }

  arrive(...bytes) { this.feed.enqueue(Uint8Array.from(bytes)); }
  lose() { this.feed.error(new Error('NetworkError')); }
  // As Web Serial does after a break or a framing error: this stream fails, a new one takes over.
  lineError() {
    const broken = this.feed;
    this.readable = new ReadableStream({ start: (c) => { this.feed = c; } });
    broken.error(new Error('FramingError'));
  }
}

async function openLink(port, baud = 19200) {
  const link = new KorvaneSerialLink(timers);
  link.setPort(port);
  assert.equal(await link.open(baud), true);
  return link;
}

const bytes = (got) => [...got.bytes];

test('reads end when every byte has arrived, or at their time with what came', async (t) => {
  const cases = [
    { name: 'one chunk', chunks: [[0xD1, 0xD2]], count: 2, want: { finished: true, bytes: [0xD1, 0xD2] } },
    { name: 'across chunks', chunks: [[0xD8], [1, 2], [3]], count: 4, want: { finished: true, bytes: [0xD8, 1, 2, 3] } },
    { name: 'more than asked', chunks: [[1, 2, 3]], count: 1, want: { finished: true, bytes: [1] }, left: [2, 3] },
    { name: 'too few in time', chunks: [[0xD8, 1]], count: 7, want: { finished: false, bytes: [0xD8, 1] } },
    { name: 'nothing', chunks: [], count: 1, want: { finished: false, bytes: [] } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const port = new ScriptedPort();
      const link = await openLink(port);
      for (const chunk of c.chunks) port.arrive(...chunk);
      const got = await link.read(c.count, 30);
      assert.deepEqual({ finished: got.finished, bytes: bytes(got) }, c.want);
      if (c.left) assert.deepEqual(bytes(await link.read(c.left.length, 30)), c.left);
      await link.close();
    });
  }
});

test('a read waits for bytes that come later, and ends as soon as they are there', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  setTimeout(() => port.arrive(0xD1), 20);
  const started = performance.now();
  const got = await link.read(1, 5000);
  assert.deepEqual([got.finished, bytes(got)], [true, [0xD1]]);
  assert.ok(performance.now() - started < 2000);
  await link.close();
});

test('a reply that is there is taken at once; none is taken in part', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  assert.equal(link.takeArrived(1), null);
  port.arrive(0xD8, 1);
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(link.takeArrived(3), null);
  assert.deepEqual([...link.takeArrived(2)], [0xD8, 1]);
  await link.close();
  assert.equal(link.takeArrived(1), null);
});

test('purging drops what arrived before', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  port.arrive(0xD8, 1, 2);
  await new Promise((resolve) => setTimeout(resolve, 10));
  link.purgeInput();
  port.arrive(0xD1);
  assert.deepEqual(bytes(await link.read(1, 100)), [0xD1]);
  await link.close();
});

test('another speed: the port is closed with its streams let go and opened again', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port, 19200);
  assert.equal(await link.open(1200), false, 'a port is opened once');
  await link.close();
  assert.equal(await link.open(1200), true);
  assert.deepEqual(port.opens, [19200, 1200]);
  port.arrive(0xD1);
  assert.deepEqual(bytes(await link.read(1, 100)), [0xD1]);
  await link.close();
});

test('a port held elsewhere, or none granted, does not open', async () => {
  const link = new KorvaneSerialLink(timers);
  assert.equal(await link.open(19200), false);
  link.setPort(new ScriptedPort({ held: true }));
  assert.equal(await link.open(19200), false);
});

test('writes go out whole; a stuck one fails at its bound', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  assert.equal(await link.write(Uint8Array.from([0xD0, 0xD7]), 1000), true);
  assert.deepEqual(port.written, [0xD0, 0xD7]);
  await link.close();

  const stuck = await openLink(new ScriptedPort({ stuck: true }));
  const started = performance.now();
  assert.equal(await stuck.write(Uint8Array.from([1]), 50), false);
  assert.ok(performance.now() - started < 2000);
});

test('after a line error reading goes on with the stream the port offers next', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  port.lineError();
  await new Promise((resolve) => setTimeout(resolve, 10));
  port.arrive(0xD1);
  const got = await link.read(1, 1000);
  assert.deepEqual([got.finished, bytes(got)], [true, [0xD1]]);
  await link.close();
});

test('a port pulled out ends reads at once and is listed no more', async () => {
  const port = new ScriptedPort();
  const link = await openLink(port);
  port.lose();
  const started = performance.now();
  const got = await link.read(1, 5000);
  assert.equal(got.finished, false);
  assert.ok(performance.now() - started < 2000);
  link.forget(port);
  assert.equal(link.hasPort(), false);
  await link.close();  // nothing left to close; no throw
  assert.equal(await link.open(19200), false);
});
