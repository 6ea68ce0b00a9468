// The web page in headless chromium against the charger simulator: the real module, the
// real page and the simulator on its pty (every byte paced at the line speed), met through
// the test port and the relay. One browser per line speed; the page decides from the
// window object's state, and so does the test, reading the shown texts only to check them.
// Environment: KORVANE_SITE (the built page), KORVANE_SIM (the simulator), KORVANE_OUT
// (where screenshots and records go), KORVANE_SPEEDS (default "19200 1200").
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { chromium } = require('playwright-core');
const { startRelay } = require('./relay');
const { imageOf, serveSite, startSimulator } = require('./support');

const site = path.resolve(process.env.KORVANE_SITE || 'build/web/site');
const simulator = path.resolve(process.env.KORVANE_SIM || 'build/linux/bin/korvane-charger-sim');
const out = path.resolve(process.env.KORVANE_OUT || 'build/web/test-output');
const speeds = (process.env.KORVANE_SPEEDS || '19200 1200').split(/\s+/).filter(Boolean).map(Number);
const updateFile = path.resolve(__dirname, '../../examples/example.tp');
const testPort = fs.readFileSync(path.join(__dirname, 'test_port.js'), 'utf8');

const kVersionText = 1000, kProgressText = 1006;
const kSelectFile = 1, kSendData = 2;
const kSucceeded = 0, kCancelled = 3, kFailed = 4;
const kActionPoint = { x: 441, y: 261 };  // inside the action area, where both labels show
const kReadyWithin = 30000;

fs.mkdirSync(out, { recursive: true });

async function openPage(browser, relayUrl, serverUrl) {
  // A high-density screen: the window must be drawn at its pixels, not scaled up.
  const context = await browser.newContext({ viewport: { width: 640, height: 490 }, deviceScaleFactor: 2 });
  await context.addInitScript({ content: `${testPort}(${JSON.stringify({ relayUrl })});` });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  // Playwright takes over the file chooser only once a listener is there; one added at
  // the click itself may come too late, and headless chromium then cancels the chooser.
  page.on('filechooser', () => {});
  await page.goto(serverUrl);
  return { page, context, errors };
}

const state = (page) => page.evaluate(() => window.korvane.state());

async function waitForState(page, test, timeout) {
  await page.waitForFunction(`(() => { const s = window.korvane && window.korvane.state(); return s && (${test}); })()`,
    null, { timeout, polling: 50 });
}

// Picks the update file through the page's file input, as a click on the action area
// opens it.
async function selectFile(page, file) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser', { timeout: 10000 }).catch(async (e) => {
      console.log(await page.evaluate(() => window.korvane.trace().join('\n')));
      throw e;
    }),
    page.mouse.click(kActionPoint.x + 16, kActionPoint.y + 16),  // the canvas sits at 16,16
  ]);
  await chooser.setFiles(file);
  await waitForState(page, `s.mode === ${kSendData}`, 5000);
}

// Sends the picked file and answers the box that asks first; then waits for the end.
async function sendAndConfirm(page) {
  await page.mouse.click(kActionPoint.x + 16, kActionPoint.y + 16);
  const box = page.locator('#box');
  await box.waitFor({ state: 'visible' });
  assert.equal(await box.locator('.text').textContent(), 'Install Update?');
  assert.equal(await box.locator('.cancel').isVisible(), true);
  await box.locator('.ok').click();
}

async function connectAndWaitReady(page) {
  const connect = page.locator('#connect');
  await connect.waitFor({ state: 'visible' });
  await connect.click();
  await waitForState(page, 's.linkUp && s.chargerReady', kReadyWithin);
}

async function withSimulator(args, body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-'));
  const record = path.join(folder, 'record.bin');
  const sim = await startSimulator(simulator, folder, [...args, '--record', record]);
  const relay = await startRelay(sim.ptyPath);
  try {
    return await body({ relay, record });
  } finally {
    await relay.close();
    await sim.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

let server;
test.before(async () => { server = await serveSite(site); });
test.after(async () => { await server.close(); });

for (const speed of speeds) {
  test(`the page at ${speed} baud, every byte at the line speed`, async (t) => {
    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
    t.after(() => browser.close());
    const line = ['--speed', String(speed), '--line-rate'];

    await t.test('the charger is found, the file is sent and the charger holds it', async () => {
      await withSimulator([...line, '--identify-with-version'], async ({ relay, record }) => {
        const { page, context, errors } = await openPage(browser, relay.url, server.url);
        await connectAndWaitReady(page);
        assert.equal(await page.evaluate((id) => window.korvane.text(id), kVersionText), 'V 1.05-C');
        assert.deepEqual(await page.evaluate(() => [window.korvane.lamp(1001), window.korvane.lamp(1002)]),
                         [true, true]);
        if (speed === 1200) assert.ok(relay.opens.includes(1200), `opened at ${relay.opens}`);
        assert.equal(await page.evaluate(() => document.getElementById('window').width), 1200);
        await page.locator('#window').screenshot({ path: path.join(out, `ready-${speed}.png`) });

        await selectFile(page, updateFile);
        await sendAndConfirm(page);
        await waitForState(page, `s.outcome === ${kSucceeded} && !s.updateRunning`, 120000);
        const texts = await page.evaluate((id) => window.korvane.texts(id), kProgressText);
        assert.ok(texts.includes('Updated Successfully!'), texts.join(' | '));
        assert.equal((await state(page)).mode, kSelectFile);
        assert.deepEqual(fs.readFileSync(record), imageOf(updateFile));

        // The port granted on the first visit opens again on the next without asking.
        await page.reload();
        await waitForState(page, 's.linkUp && s.chargerReady', kReadyWithin);
        assert.equal(await page.locator('#connect').isVisible(), false);
        assert.deepEqual(errors, []);
        await context.close();
      });
    });

    if (speed !== speeds[0]) return;  // the rest does not depend on the speed

    await t.test('a block the charger finds broken ends the update with its box', async () => {
      await withSimulator([...line, '--crc-error-on-block', '2'], async ({ relay }) => {
        const { page, context, errors } = await openPage(browser, relay.url, server.url);
        await connectAndWaitReady(page);
        await selectFile(page, updateFile);
        await sendAndConfirm(page);
        const box = page.locator('#box');
        await page.waitForFunction(() => document.querySelector('#box').open &&
          document.querySelector('#box .text').textContent !== 'Install Update?', null, { timeout: 60000 });
        assert.equal(await box.locator('.text').textContent(), 'Update Error: Data transfer crc error!');
        assert.equal(await box.locator('.cancel').isVisible(), false);
        await box.locator('.ok').click();
        await waitForState(page, `s.outcome === ${kFailed} && s.mode === ${kSelectFile}`, 5000);
        assert.deepEqual(errors, []);
        await context.close();
      });
    });

    await t.test('a dropped file is taken as if chosen, Ctrl+O picks another; a cancelled question sends nothing', async () => {
      await withSimulator(line, async ({ relay, record }) => {
        const { page, context, errors } = await openPage(browser, relay.url, server.url);
        await connectAndWaitReady(page);
        const drop = (files) => page.evaluate((list) => {
          const data = new DataTransfer();
          for (const f of list) data.items.add(new File([f.text], f.name));
          window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        }, files);
        const text = fs.readFileSync(updateFile, 'latin1');
        // Two files, or one of another kind, are refused and change nothing.
        await drop([{ name: 'a.tp', text }, { name: 'b.tp', text }]);
        await drop([{ name: 'notes.txt', text }]);
        await page.waitForTimeout(300);
        assert.equal((await state(page)).mode, kSelectFile);
        await drop([{ name: 'example.tp', text }]);
        await waitForState(page, `s.mode === ${kSendData}`, 5000);
        // Ctrl+O picks another file in its place, as on the desktop.
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Control+o')]);
        await chooser.setFiles(updateFile);

        await page.mouse.click(kActionPoint.x + 16, kActionPoint.y + 16);
        await page.locator('#box .cancel').click();
        await waitForState(page, `s.outcome === ${kCancelled} && s.mode === ${kSelectFile}`, 5000);
        assert.equal(fs.existsSync(record), false);
        assert.deepEqual(errors, []);
        await context.close();
      });
    });

    await t.test('without Web Serial the page says what works instead', async () => {
      const { page, context, errors } = await openPage(browser, null, server.url);
      await page.locator('#no-serial').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#app').isVisible(), false);
      assert.match(await page.locator('#no-serial').textContent(), /Web Serial/);
      assert.equal(await page.evaluate(() => typeof window.korvane), 'undefined');
      assert.deepEqual(errors, []);
      await page.screenshot({ path: path.join(out, 'no-serial.png') });
      await context.close();
    });
  });
}
