// The firmware catalogue beside the page, in headless chromium against the charger
// simulator: a catalogue signed at test time with the tests' own key (which only the
// page built for the tests trusts) is served from the page's own site, firmware/; the
// firmware dialog lists it, refuses what fails its checks and hands the chosen file to the
// window, which sends it. One page, one simulator, the served catalogue changed between
// the cases.
// Environment: KORVANE_SITE (the page built with --tests), KORVANE_SIM (the simulator),
// KORVANE_CATALOG_KEY (the tests' private key).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { chromium } = require('playwright-core');
const { startRelay } = require('./relay');
const { imageOf, pageScripts, serveSite, startSimulator } = require('./support');

const site = path.resolve(process.env.KORVANE_SITE || 'build/web-test/site');
const simulator = path.resolve(process.env.KORVANE_SIM || 'build/linux/bin/korvane-charger-sim');
const privateKey = path.resolve(process.env.KORVANE_CATALOG_KEY || 'build/web-test/catalog-test-key/private.pem');
const updateFile = path.resolve(__dirname, '../../examples/example.tp');
const kSelectLabel = 'SELECT FIRMWARE FILE', kSendLabel = 'SEND FIRMWARE DATA';
const kActionPoint = { x: 441, y: 261 };  // inside the action area

const firmware = fs.readFileSync(updateFile);
// Another file of the same size.
const other = Buffer.from(firmware.toString('latin1').replace(/^../, (pair) => (pair === 'FF' ? '00' : 'FF')), 'latin1');
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const entry = (version, file, bytes, listedDigest = sha256(bytes)) => ({
  version, file, size: bytes.length, sha256: listedDigest, released: '2026-12-15',
  notes: { en: `Notes of ${version}.`, zh: `${version} 说明。` },
});
// Listed oldest first: the page shows them newest first.
const catalogOf = (published, firmwareList) => Buffer.from(JSON.stringify({ format: 1, published, firmware: firmwareList }));
const catalog = catalogOf('2026-12-17T23:55:14Z', [
  entry('1.04', 'kv-1.04.tp', other, sha256(firmware)),  // the file served is not the one listed
  entry('1.05-C', 'kv-1.05-C.tp', other),
  entry('1.06-C', 'kv-1.06-C.tp', firmware),
]);
const older = catalogOf('2026-12-01T08:00:00Z', [entry('1.05-C', 'kv-1.05-C.tp', other)]);

function sign(bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-sign-'));
  try {
    fs.writeFileSync(path.join(folder, 'c'), bytes);
    execFileSync('openssl', ['dgst', '-sha256', '-sign', privateKey, '-out', path.join(folder, 's'), path.join(folder, 'c')]);
    return fs.readFileSync(path.join(folder, 's'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}
const signature = sign(catalog);
const olderSignature = sign(older);
const tampered = Buffer.from(catalog.toString('utf8').replace('2026-12-15', '2026-12-16'));

// What firmware/ holds now: name -> bytes; anything else there is a 404.
let published = {};
const files = {
  'kv-1.04.tp': other, 'kv-1.05-C.tp': other, 'kv-1.06-C.tp': firmware,
};

let server, browser, sim, relay, context, page, folder, record;
const errors = [];

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-catalog-'));
  record = path.join(folder, 'record.bin');
  sim = await startSimulator(simulator, folder, ['--speed', '19200', '--record', record]);
  relay = startRelay(sim.ptyPath);
  server = await serveSite(site, {
    extra: (name) => {
      if (!name.startsWith('firmware/') || name === 'firmware/README.txt') return undefined;
      const bytes = published[name.slice('firmware/'.length)];
      return bytes === undefined ? 404 : bytes;
    },
  });
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  context = await browser.newContext({ viewport: { width: 900, height: 700 } });
  await context.addInitScript({ content: pageScripts({ line: 'korvaneTestLine' }) });
  await relay.attach(context);
  page = await context.newPage();
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(server.url);
  await page.locator('#connect').click();
  await page.evaluate(() => window.korvaneSeen.when('version', 'V 1.05-C'));
}, { timeout: 120000 });

test.after(async () => {
  await browser.close();
  await server.close();
  await relay.close();
  await sim.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

const dialog = () => page.locator('#firmware');
const message = () => dialog().locator('.message').textContent();

// Opens the list and waits until the catalogue was fetched and checked.
async function openList() {
  await page.locator('#firmware-updates').click();
  await dialog().waitFor({ state: 'visible' });
  await page.waitForFunction(() => !/Fetching/.test(document.querySelector('#firmware .origin').textContent));
}

async function closeList() {
  await dialog().locator('.cancel').click();
  await dialog().waitFor({ state: 'hidden' });
}

const rows = () => dialog().locator('tbody tr').evaluateAll((trs) => trs.map((tr) => ({
  version: tr.dataset.version,
  released: tr.cells[1].textContent,
  marks: tr.cells[2].textContent,
  notes: tr.cells[3].textContent,
})));

// Chromium reports every 404 answer and every fetch without a network on the console;
// nothing else may be there, and nothing the page's security policy had to block.
async function assertClean() {
  assert.deepEqual(errors.filter((e) => !/status of 404|ERR_INTERNET_DISCONNECTED/.test(e)), []);
  assert.deepEqual(await page.evaluate(() => window.korvaneSeen.violations()), []);
  errors.splice(0);
}

test('no catalogue published: the list says so', { timeout: 60000 }, async () => {
  published = {};
  await openList();
  assert.match(await message(), /^No firmware catalogue is published beside this page/);
  assert.deepEqual(await rows(), []);
  assert.equal(await dialog().locator('.use').isDisabled(), true);
  await closeList();
  await assertClean();
});

test('a catalogue whose signature does not hold is refused and nothing listed', { timeout: 60000 }, async () => {
  published = { 'CATALOG.json': tampered, 'CATALOG.json.sig': signature, ...files };
  await openList();
  assert.equal(await message(), "The firmware catalogue cannot be used: the catalogue's signature does not match: " +
               'it was changed, or signed by a key this updater does not trust.');
  assert.deepEqual(await rows(), []);
  await closeList();
  await assertClean();
});

test('the signed list, newest first: a file that differs is refused, the chosen one installed', { timeout: 180000 }, async () => {
  published = { 'CATALOG.json': catalog, 'CATALOG.json.sig': signature, ...files };
  await openList();
  assert.equal(await dialog().locator('.origin').textContent(),
               `From ${server.url}firmware/CATALOG.json, published 2026-12-17T23:55:14Z.`);
  assert.deepEqual(await rows(), [
    { version: 'V 1.06-C', released: '2026-12-15', marks: '', notes: 'Notes of 1.06-C.\n\n1.06-C 说明。' },
    { version: 'V 1.05-C', released: '2026-12-15', marks: 'on the charger', notes: 'Notes of 1.05-C.\n\n1.05-C 说明。' },
    { version: 'V 1.04', released: '2026-12-15', marks: "older than the charger's", notes: 'Notes of 1.04.\n\n1.04 说明。' },
  ]);

  // 1.04's file is not the one its entry lists: refused in the list, nothing taken.
  await dialog().getByLabel('V 1.04').check();
  await dialog().locator('.use').click();
  await page.waitForFunction(() => /refused/.test(document.querySelector('#firmware .message').textContent),
                             null, { timeout: 10000 });
  assert.equal(await message(), 'kv-1.04.tp is not the file the catalogue lists (its SHA-256 differs). ' +
               'It was refused, and nothing was taken.');
  assert.equal(await dialog().isVisible(), true);
  assert.equal(await page.evaluate(() => window.korvaneSeen.now('action')), kSelectLabel);

  await dialog().getByLabel('V 1.06-C').check();
  await dialog().locator('.use').click();
  await dialog().waitFor({ state: 'hidden' });
  await page.evaluate((label) => window.korvaneSeen.when('action', label), kSendLabel);
  assert.equal(fs.existsSync(record), false);

  const canvas = await page.locator('#window').boundingBox();
  await page.mouse.click(canvas.x + kActionPoint.x, canvas.y + kActionPoint.y);
  const box = page.locator('#box');
  await box.waitFor({ state: 'visible' });
  assert.equal(await box.locator('.text').textContent(), 'Install Update?');
  await box.locator('.ok').click();
  await page.evaluate(() => window.korvaneSeen.when('progress', 'Updated Successfully!'));
  assert.deepEqual(fs.readFileSync(record), imageOf(updateFile));
  await assertClean();
});

test('offline, the list and the file checked and kept before are taken, checked again', { timeout: 60000 }, async () => {
  await context.setOffline(true);
  try {
    await openList();
    assert.match(await dialog().locator('.origin').textContent(),
                 new RegExp(`^The copy of ${server.url}firmware/CATALOG\\.json this browser kept, published 2026-12-17T23:55:14Z\\. ` +
                            'The firmware catalogue cannot be used: firmware/CATALOG\\.json could not be fetched: no network'));
    assert.deepEqual((await rows()).map((row) => row.version), ['V 1.06-C', 'V 1.05-C', 'V 1.04']);
    // 1.05-C was never taken, so nothing of it is kept.
    await dialog().getByLabel('V 1.05-C').check();
    await dialog().locator('.use').click();
    await page.waitForFunction(() => /cannot be had/.test(document.querySelector('#firmware .message').textContent),
                               null, { timeout: 10000 });
    await dialog().getByLabel('V 1.06-C').check();
    await dialog().locator('.use').click();
    await dialog().waitFor({ state: 'hidden' });
    await page.evaluate((label) => window.korvaneSeen.when('action', label), kSendLabel);
  } finally {
    await context.setOffline(false);
  }
  await assertClean();
});

test('a catalogue published before the one taken already is refused', { timeout: 60000 }, async () => {
  published = { 'CATALOG.json': older, 'CATALOG.json.sig': olderSignature, ...files };
  await openList();
  assert.equal(await message(), 'The firmware catalogue cannot be used: it was published 2026-12-01T08:00:00Z, ' +
               'before the one this browser took already (2026-12-17T23:55:14Z).');
  assert.deepEqual(await rows(), []);
  await closeList();
  await assertClean();
});
