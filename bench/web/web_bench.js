// web_bench: the web page's figures, measured in headless chromium against the charger
// simulator (not a test; it prints figures):
//   - what a first visit transfers (each file as served, and gzip -9 as a compressing
//     HTTPS host would send it);
//   - the time from the start of navigation to the first painted window, over several
//     fresh loads;
//   - a full update's time against the protocol's least time for the image, phase by
//     phase, as bench/update_benchmark.cpp reckons it (the image generated the same way:
//     equal blocks of pseudo-random bytes).
// Run after scripts/test-web.sh has built the page, the simulator and the npm packages:
//   node bench/web/web_bench.js [--blocks 250] [--block-bytes 1000] [--speed 19200]
//                               [--line-rate] [--loads 5]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { parseArgs } = require('node:util');

const tests = path.resolve(__dirname, '../../tests/web');
const { chromium } = require(path.join(tests, 'node_modules/playwright-core'));
const { startRelay } = require(path.join(tests, 'relay'));
const { serveSite, startSimulator } = require(path.join(tests, 'support'));

const { values: o } = parseArgs({ options: {
  blocks: { type: 'string', default: '250' }, 'block-bytes': { type: 'string', default: '1000' },
  speed: { type: 'string', default: '19200' }, 'line-rate': { type: 'boolean', default: false },
  loads: { type: 'string', default: '5' },
  site: { type: 'string', default: 'build/web/site' },
  simulator: { type: 'string', default: 'build/linux/bin/korvane-charger-sim' },
} });
const blocks = Number(o.blocks), blockBytes = Number(o['block-bytes']), speed = Number(o.speed);
const testPort = fs.readFileSync(path.join(tests, 'test_port.js'), 'utf8');

// The protocol's waits (protocol/charger_messages.h, link/usb_uart.h) and the simulator's
// answer to the first closing poll (tools/charger_sim/line_timing.h).
const kBlockPause = 0.1, kAfterTransfer = 1.0, kAfterSuccess = 5.0, kLoneByteSilence = 0.05;
const kHandshakeCommands = 5, kClosingChecks = 6, kClosingReplyBytes = 2;

function generatedImage() {
  const image = [];
  let state = 12345;
  for (let b = 0; b < blocks; ++b) {
    image.push(blockBytes >> 8, blockBytes & 0xFF);
    for (let i = 0; i < blockBytes; ++i) {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      image.push(state >>> 24);
    }
  }
  return Buffer.from(image);
}

function minimum(overlapped) {
  const byte = o['line-rate'] ? 10 / speed : 0;
  const blockLine = (blockBytes + 3) * byte;
  const perBlock = overlapped ? Math.max(kBlockPause, blockLine) : kBlockPause + blockLine;
  return {
    handshake: 2 * kHandshakeCommands * byte, transfer: blocks * perBlock, settle: kAfterTransfer,
    closing: kLoneByteSilence + kClosingChecks * (1 + kClosingReplyBytes) * byte, linger: kAfterSuccess,
  };
}

const sum = (m) => Object.values(m).reduce((a, b) => a + b, 0);

async function transferSizes(browser, serverUrl, relayUrl) {
  const context = await browser.newContext();
  await context.addInitScript({ content: `${testPort}(${JSON.stringify({ relayUrl })});` });
  const page = await context.newPage();
  const files = [];
  page.on('response', async (r) => {
    const body = await r.body().catch(() => Buffer.alloc(0));
    files.push({ name: new URL(r.url()).pathname, bytes: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length });
  });
  await page.goto(serverUrl);
  await page.waitForFunction(() => window.korvane && window.korvane.painted !== null);
  await context.close();
  files.sort((a, b) => b.bytes - a.bytes);
  console.log('first visit, as served / gzip -9:');
  for (const f of files) console.log(`  ${f.name.padEnd(26)} ${String(f.bytes).padStart(8)} B ${String(f.gzip).padStart(8)} B`);
  const total = (k) => files.reduce((a, f) => a + f[k], 0);
  console.log(`  ${'total'.padEnd(26)} ${String(total('bytes')).padStart(8)} B ${String(total('gzip')).padStart(8)} B`);
}

async function loadToPaint(browser, serverUrl, relayUrl) {
  const times = [];
  for (let i = 0; i < Number(o.loads); ++i) {
    const context = await browser.newContext();
    await context.addInitScript({ content: `${testPort}(${JSON.stringify({ relayUrl })});` });
    const page = await context.newPage();
    await page.goto(serverUrl);
    await page.waitForFunction(() => window.korvane && window.korvane.painted !== null);
    times.push(await page.evaluate(() => window.korvane.painted));
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`navigation start to painted window, ${times.length} fresh loads: median ${times[times.length >> 1].toFixed(1)} ms, ` +
              `min ${times[0].toFixed(1)}, max ${times[times.length - 1].toFixed(1)}`);
}

async function fullUpdate(browser, serverUrl, relayUrl, updateFile) {
  const context = await browser.newContext();
  await context.addInitScript({ content: `${testPort}(${JSON.stringify({ relayUrl })});` });
  const page = await context.newPage();
  page.on('filechooser', () => {});  // taken over before the click opens it
  await page.goto(serverUrl);
  await page.locator('#connect').click();
  await page.waitForFunction(() => { const s = window.korvane.state(); return s && s.chargerReady; }, null, { timeout: 60000 });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.mouse.click(457, 277)]);
  await chooser.setFiles(updateFile);
  await page.waitForFunction(() => window.korvane.state().mode === 2);
  await page.mouse.click(457, 277);
  await page.locator('#box .ok').waitFor({ state: 'visible' });
  const started = await page.evaluate(() => new Promise((resolve) => {
    document.querySelector('#box .ok').click();
    resolve(performance.now());
  }));
  await page.waitForFunction(() => { const s = window.korvane.state(); return s.outcome !== -1 && !s.updateRunning; },
    null, { timeout: 0, polling: 20 });
  const ended = await page.evaluate(() => performance.now());
  const outcome = (await page.evaluate(() => window.korvane.state())).outcome;
  const texts = await page.evaluate(() => window.korvane.textTimes(1006));
  await context.close();
  const at = (text) => (texts.find((t) => t.text === text) || { at: NaN }).at;
  const firstBar = at('Transferring...0%');
  const measured = {
    handshake: (firstBar - started) / 1000, transfer: (at('100% Complete') - firstBar) / 1000,
    settle: (at('Checking...') - at('100% Complete')) / 1000,
    closing: (at('Updated Successfully!') - at('Checking...')) / 1000,
    linger: (ended - at('Updated Successfully!')) / 1000,
  };
  const wall = (ended - started) / 1000;
  console.log(`full update: ${blocks} blocks of ${blockBytes} bytes at ${speed} baud` +
              `${o['line-rate'] ? ', every byte at the line speed' : ', no line delay'}; outcome ${outcome === 0 ? 'succeeded' : outcome}`);
  const variants = o['line-rate'] ? [['least', minimum(false)], ['least on a pty (pause during the line time)', minimum(true)]]
                                  : [['least', minimum(false)]];
  for (const [name, m] of variants) {
    console.log(` against the ${name}:`);
    for (const k of Object.keys(m)) {
      console.log(`  ${k.padEnd(10)} ${measured[k].toFixed(3).padStart(9)} s  least ${m[k].toFixed(3).padStart(9)} s` +
                  `  excess ${((measured[k] - m[k]) * 1000).toFixed(1).padStart(8)} ms`);
    }
    console.log(`  wall ${wall.toFixed(3)} s, least ${sum(m).toFixed(3)} s, ratio ${(wall / sum(m)).toFixed(4)}; ` +
                `per block beyond its least ${((measured.transfer - m.transfer) / blocks * 1000).toFixed(2)} ms`);
  }
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-bench-'));
  const updateFile = path.join(folder, 'bench.tp');
  fs.writeFileSync(updateFile, generatedImage().toString('hex').toUpperCase() + '\r\n');
  const server = await serveSite(path.resolve(o.site));
  const sim = await startSimulator(path.resolve(o.simulator), folder,
    ['--speed', String(speed), ...(o['line-rate'] ? ['--line-rate'] : []), '--record', path.join(folder, 'record.bin')]);
  const relay = await startRelay(sim.ptyPath);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    await transferSizes(browser, server.url, relay.url);
    await loadToPaint(browser, server.url, relay.url);
    await fullUpdate(browser, server.url, relay.url, updateFile);
    const record = fs.readFileSync(path.join(folder, 'record.bin'));
    console.log(`  the charger's record ${record.equals(generatedImage()) ? 'matches' : 'DIFFERS FROM'} the image`);
  } finally {
    await browser.close();
    await relay.close();
    await sim.stop();
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
})();
