// The web page in headless chromium against the charger simulator: the real module, the
// real page and the simulator on its pty (every byte paced at the line speed), met through
// the test port and the relay. One browser for all; the tests watch what the page shows
// (page_observer.js reads the words the page writes for screen readers, the title and
// the canvas), never a hook of the page's own. Every page is checked for errors and for
// breaches of its security policy.
// Environment: KORVANE_SITE (the built page), KORVANE_SIM (the simulator), KORVANE_OUT
// (where screenshots and records go), KORVANE_SPEEDS (default "19200 1200").
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { chromium } = require('playwright-core');
const { openHiddenableTab } = require('./hidden_tab');
const { startRelay } = require('./relay');
const { imageOf, kPolicy, pageScripts, serveSite, serveWithScript, startSimulator } = require('./support');

const site = path.resolve(process.env.KORVANE_SITE || 'build/web/site');
const simulator = path.resolve(process.env.KORVANE_SIM || 'build/linux/bin/korvane-charger-sim');
const out = path.resolve(process.env.KORVANE_OUT || 'build/web/test-output');
const speeds = (process.env.KORVANE_SPEEDS || '19200 1200').split(/\s+/).filter(Boolean).map(Number);
const updateFile = path.resolve(__dirname, '../../examples/example.tp');

const kTitle = 'Korvane Charger UpdateV1.2';
const kPageTitle = 'Korvane Charger Update';  // before the window object has set its own
const kSelectLabel = 'SELECT FIRMWARE FILE', kSendLabel = 'SEND FIRMWARE DATA';
const kCanvasAt = { x: 16, y: 16 };  // the page's margin
const kActionPoint = { x: 441, y: 261 };  // inside the action area, where both labels show
const kUsbLampCentre = { x: 69, y: 255 };
const kReadyWithin = 30000;

fs.mkdirSync(out, { recursive: true });

// What the page shows now, for a failure's message.
const shown = (page) => page.evaluate(() => Object.fromEntries(
  ['usb-lamp', 'charger-lamp', 'version', 'message', 'action', 'progress', 'title']
    .map((part) => [part, window.korvaneSeen.now(part)])));

// Resolves once `part` of the window says `text`.
async function until(page, part, text, timeout) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(async () => {
      reject(new Error(`${part} never said "${text}" within ${timeout} ms; the page shows ${JSON.stringify(await shown(page).catch(() => null))}`));
    }, timeout);
  });
  try {
    await Promise.race([page.evaluate(([p, t]) => window.korvaneSeen.when(p, t), [part, text]), late]);
  } finally {
    clearTimeout(timer);
  }
}

const history = (page, part) => page.evaluate((p) => window.korvaneSeen.history(p).map((h) => h.text), part);

async function openPage(browser, relay, serverUrl) {
  // A high-density screen: the window must be drawn at its pixels, not scaled up.
  const context = await browser.newContext({ viewport: { width: 640, height: 490 }, deviceScaleFactor: 2 });
  await context.addInitScript({ content: pageScripts({ line: relay ? 'korvaneTestLine' : null }) });
  if (relay) await relay.attach(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  // Playwright takes over the file chooser only once a listener is there; one added at
  // the click itself may come too late, and headless chromium then cancels the chooser.
  page.on('filechooser', () => {});
  const response = await page.goto(serverUrl);
  return { page, context, errors, response };
}

// A page of its own for `body`, closed however the body ends.
async function withPage(relay, body) {
  const opened = await openPage(browser, relay, server.url);
  try {
    return await body(opened);
  } finally {
    await opened.context.close();
  }
}

// No error, and nothing the page's security policy had to block.
async function assertClean(page, errors) {
  assert.deepEqual(errors, []);
  assert.deepEqual(await page.evaluate(() => window.korvaneSeen.violations()), []);
}

// At the window's point wherever the canvas is now: the page may have scrolled to show the
// buttons below the window (a short viewport).
const clickAction = async (page) => {
  const canvas = await page.locator('#window').boundingBox();
  await page.mouse.click(canvas.x + kActionPoint.x, canvas.y + kActionPoint.y);
};

// Picks the update file through the page's file input, as a click on the action area
// opens it.
async function selectFile(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 10000 }), clickAction(page)]);
  await chooser.setFiles(file);
  await until(page, 'action', kSendLabel, 5000);
}

// Sends the picked file and answers the box that asks first.
async function sendAndConfirm(page) {
  await clickAction(page);
  const box = page.locator('#box');
  await box.waitFor({ state: 'visible' });
  assert.equal(await box.locator('.text').textContent(), 'Install Update?');
  assert.equal(await box.getAttribute('data-icon'), 'warning');
  assert.equal(await box.locator('.cancel').isVisible(), true);
  await box.locator('.ok').click();
}

async function waitReady(page) {
  await until(page, 'version', 'V 1.05-C', kReadyWithin);
  await until(page, 'usb-lamp', 'USB Connected', 5000);
  await until(page, 'charger-lamp', 'CHARGER Connected', 5000);
}

async function connectAndWaitReady(page) {
  const connect = page.locator('#connect');
  await connect.waitFor({ state: 'visible' });
  await connect.click();
  await waitReady(page);
}

// The colour the canvas shows at a point of the window.
const pixel = (page, { x, y }) => page.evaluate(([px, py]) => {
  const canvas = document.getElementById('window');
  const ratio = canvas.width / canvas.offsetWidth;
  return [...canvas.getContext('2d').getImageData(Math.round(px * ratio), Math.round(py * ratio), 1, 1).data.slice(0, 3)];
}, [x, y]);

// An update's titles: the share sent while it runs (growing; a shown tab's title follows
// only every few seconds), the window's title before and after.
function assertTitles(titles) {
  const shares = titles.filter((t) => t !== kTitle && t !== kPageTitle).map((t) => {
    const m = /^(\d+)% \u00B7 Korvane Charger UpdateV1\.2$/.exec(t);
    assert.ok(m, `an unexpected title: ${t}`);
    return Number(m[1]);
  });
  assert.ok(shares.length >= 1, titles.join(' | '));
  assert.deepEqual(shares, [...shares].sort((a, b) => a - b));
  assert.equal(titles[titles.length - 1], kTitle);
}

async function withSimulator(args, body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-web-'));
  const record = path.join(folder, 'record.bin');
  const sim = await startSimulator(simulator, folder, [...args, '--record', record]);
  const relay = startRelay(sim.ptyPath);
  try {
    return await body({ relay, record });
  } finally {
    await relay.close();
    await sim.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

let server;
let browser;
test.before(async () => {
  // Served as scripts/serve-web.sh serves it, with the headers a host should send.
  server = await serveWithScript(site);
  // The browser's own slowing of hidden tabs stays on: one test measures the page under it.
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', args: ['--no-sandbox'],
    ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
                        '--disable-renderer-backgrounding'],
  });
});
test.after(async () => {
  await browser.close();
  await server.close();
});

for (const speed of speeds) {
  const first = speed === speeds[0];
  test(`the page at ${speed} baud, every byte at the line speed`, async (t) => {
    const line = ['--speed', String(speed), '--line-rate'];

    await t.test(first ? 'the charger is found, the file is sent and the charger holds it; after one visit it does so offline'
                       : 'the charger is found, the file is sent and the charger holds it', async () => {
      await withSimulator([...line, '--identify-with-version'], async ({ relay, record }) => {
        await withPage(relay, async ({ page, context, errors, response }) => {
          assert.equal(response.headers()['content-security-policy'], kPolicy);
          await connectAndWaitReady(page);
          if (speed === 1200) assert.ok(relay.opens.includes(1200), `opened at ${relay.opens}`);
          assert.equal(await page.evaluate(() => document.getElementById('window').width), 1200);
          // The canvas draws what the words say: the USB lamp is lit (yellow), not grey.
          const [r, g, b] = await pixel(page, kUsbLampCentre);
          assert.ok(r > 200 && g > 160 && b < 100, `the USB lamp shows ${r},${g},${b}`);
          assert.equal(await page.title(), kTitle);
          // The shipped page leaves nothing of itself for a test to read: the module's
          // factory is its one global of the module's.
          assert.deepEqual(await page.evaluate(() => [typeof window.korvane, typeof window.Module, typeof window.createKorvane]),
                           ['undefined', 'undefined', 'function']);
          await page.locator('#window').screenshot({ path: path.join(out, `ready-${speed}.png`) });
          if (first) {
            // Installable as an app (a test's profile is always a private one, which the
            // browser names and leaves aside).
            const cdp = await context.newCDPSession(page);
            const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
            assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
          }

          await selectFile(page, updateFile);
          await sendAndConfirm(page);
          await until(page, 'progress', 'Updated Successfully!', 120000);
          assert.deepEqual(fs.readFileSync(record), imageOf(updateFile));
          const progress = await history(page, 'progress');
          assert.ok(progress.includes('Transferring...0%') && progress.includes('100% Complete') &&
                    progress.includes('Checking...'), progress.join(' | '));

          if (first) {
            // The workshop has no internet: the page comes from what the service worker
            // kept on the first visit, opens the port granted then and updates again.
            assert.match(await page.evaluate(async () => (await navigator.serviceWorker.ready).active.state), /activat/);
            await context.setOffline(true);
            fs.rmSync(record);
            const again = await page.reload();
            assert.equal(again.fromServiceWorker(), true);
            // Nothing else comes through: the read-me beside the page is not kept.
            await assertClean(page, errors);
            const [refused, fetched] = await Promise.all([page.waitForEvent('console'),
              page.evaluate(() => fetch('README.txt').then(() => 'fetched', () => 'failed'))]);
            assert.deepEqual([fetched, refused.text()], ['failed', 'Failed to load resource: net::ERR_FAILED']);
            errors.splice(0);
            await waitReady(page);
            assert.equal(await page.locator('#connect').isVisible(), false);
            assert.ok(await page.evaluate(() => window.korvaneSeen.firstDraw()) !== null);
            await selectFile(page, updateFile);
            await sendAndConfirm(page);
            await until(page, 'progress', 'Updated Successfully!', 120000);
            // After the pause that follows a success the window is ready for the next file.
            await until(page, 'action', kSelectLabel, 15000);
            await until(page, 'title', kTitle, 8000);
            assertTitles(await history(page, 'title'));
            assert.deepEqual(fs.readFileSync(record), imageOf(updateFile));
            await context.setOffline(false);
          } else {
            await until(page, 'action', kSelectLabel, 15000);
            await until(page, 'title', kTitle, 8000);
            assertTitles(await history(page, 'title'));
            // The port granted on the first visit opens again on the next without asking.
            await page.reload();
            await waitReady(page);
            assert.equal(await page.locator('#connect').isVisible(), false);
          }
          await assertClean(page, errors);
        });
      });
    });

    if (!first) return;  // the rest does not depend on the speed

    await t.test('a block the charger finds broken ends the update with its box', async () => {
      await withSimulator([...line, '--crc-error-on-block', '2'], async ({ relay }) => {
        await withPage(relay, async ({ page, errors }) => {
          await connectAndWaitReady(page);
          await selectFile(page, updateFile);
          await sendAndConfirm(page);
          const box = page.locator('#box');
          await page.waitForFunction(() => document.querySelector('#box').open &&
            document.querySelector('#box .text').textContent !== 'Install Update?', null, { timeout: 60000 });
          assert.equal(await box.locator('.text').textContent(), 'Update Error: Data transfer crc error!');
          assert.equal(await box.getAttribute('data-icon'), 'plain');
          assert.equal(await box.locator('.cancel').isVisible(), false);
          await box.locator('.ok').click();
          await until(page, 'action', kSelectLabel, 5000);
          await until(page, 'title', kTitle, 8000);
          await assertClean(page, errors);
        });
      });
    });

    await t.test('a dropped file is taken as if chosen, Ctrl+O picks another; a cancelled question sends nothing', async () => {
      await withSimulator(line, async ({ relay, record }) => {
        await withPage(relay, async ({ page, errors }) => {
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
          assert.equal(await page.evaluate(() => window.korvaneSeen.now('action')), kSelectLabel);
          await drop([{ name: 'example.tp', text }]);
          await until(page, 'action', kSendLabel, 5000);
          // Ctrl+O picks another file in its place, as on the desktop.
          const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Control+o')]);
          await chooser.setFiles(updateFile);

          await clickAction(page);
          await page.locator('#box .cancel').click();
          await until(page, 'action', kSelectLabel, 5000);
          assert.equal(fs.existsSync(record), false);
          await assertClean(page, errors);
        });
      });
    });

    await t.test('in a tab the person has left, the update runs to its end and the title tells how far', async () => {
      await withSimulator(line, async ({ relay, record }) => {
        const tab = await openHiddenableTab(browser, { script: pageScripts({ line: 'korvaneTestLine' }), relay });
        try {
          const waitFor = (part, text, ms) => tab.evaluate(`Promise.race([window.korvaneSeen.when(${JSON.stringify(part)}, ${JSON.stringify(text)}),
            new Promise((_, reject) => setTimeout(() => reject(new Error('${part} never said ${text}')), ${ms}))])`);
          await tab.goto(server.url);
          await tab.evaluate("document.getElementById('connect').click()");
          await waitFor('version', 'V 1.05-C', kReadyWithin);
          await tab.evaluate(`(() => {
            const data = new DataTransfer();
            data.items.add(new File([${JSON.stringify(fs.readFileSync(updateFile, 'latin1'))}], 'example.tp'));
            window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
          })()`);
          await waitFor('action', kSendLabel, 5000);
          await tab.click(kCanvasAt.x + kActionPoint.x, kCanvasAt.y + kActionPoint.y);
          await tab.evaluate(`new Promise((resolve) => {
            const box = document.getElementById('box');
            if (box.open) resolve(); else new MutationObserver(() => { if (box.open) resolve(); }).observe(box, { attributes: true });
          })`);
          await tab.evaluate("document.querySelector('#box .ok').click()");
          await tab.hide();
          assert.equal(await tab.evaluate('document.visibilityState'), 'hidden');
          await waitFor('progress', 'Updated Successfully!', 60000);
          assert.deepEqual(fs.readFileSync(record), imageOf(updateFile));
          // Hidden from before the first block to the end; the title told the share.
          const visibility = await tab.evaluate("window.korvaneSeen.history('visibility')");
          const progress = await tab.evaluate("window.korvaneSeen.history('progress')");
          const hiddenAt = visibility.find((v) => v.text === 'hidden').at;
          assert.ok(hiddenAt < progress.find((p) => p.text === 'Transferring...0%').at);
          assert.equal(visibility[visibility.length - 1].text, 'hidden');
          const titles = await tab.evaluate("window.korvaneSeen.history('title')");
          const whileHidden = titles.filter((title) => title.at > hiddenAt).map((title) => title.text);
          assert.ok(whileHidden.includes(`100% \u00B7 ${kTitle}`), whileHidden.join(' | '));
          assert.deepEqual(await tab.evaluate('window.korvaneSeen.violations()'), []);
        } finally {
          await tab.close();
        }
      });
    });

    await t.test('a new version of the page is taken on a later visit, and only when all of it came', async () => {
      // The server's next version: the service worker names another cache, and the page
      // says which version it is; `broken` leaves the module out of it.
      let version = 'first';
      const next = (name, body) => {
        if (version === 'first') return body;
        if (name === 'korvane.wasm' && version === 'next, broken') return 503;
        if (name === 'service_worker.js') return Buffer.from(body.toString().replace(/const kCache = '([^']*)'/, "const kCache = '$1-next'"));
        if (name === 'index.html') return Buffer.from(body.toString().replace('<body>', '<body data-next>'));
        return body;
      };
      const versions = await serveSite(site, { serve: (name, body) => next(name, body) });
      const context = await browser.newContext();
      await context.addInitScript({ content: pageScripts({ line: 'korvaneTestLine' }) });
      try {
        const caches = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('korvane-web-')));
        const isNext = (page) => page.evaluate(() => document.body.hasAttribute('data-next'));
        // The new worker's fate once it has fetched what it keeps: installed, or redundant.
        const update = (page) => page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          await registration.update();
          const worker = registration.installing || registration.waiting;
          if (!worker) return 'none';
          return new Promise((resolve) => {
            const settled = () => ['installed', 'activated', 'redundant'].includes(worker.state);
            if (settled()) resolve(worker.state);
            worker.addEventListener('statechange', () => { if (settled()) resolve(worker.state); });
          });
        });

        let page = await context.newPage();
        await page.goto(versions.url);
        await page.evaluate(() => navigator.serviceWorker.ready);
        const [kept] = await caches(page);
        assert.match(kept, /^korvane-web-\d+\.\d+\.\d+-[0-9a-f]{12}$/);

        version = 'next, broken';
        assert.equal(await update(page), 'redundant');
        assert.deepEqual(await caches(page), [kept]);
        await page.reload();
        assert.equal(await isNext(page), false);

        version = 'next';
        assert.equal(await update(page), 'installed');
        await page.reload();
        assert.equal(await isNext(page), false, 'the open page keeps its version');
        await page.close();
        page = await context.newPage();
        await page.goto(versions.url);
        if (!(await isNext(page))) await page.reload();  // the new worker took over just after
        assert.equal(await isNext(page), true);
        assert.deepEqual(await caches(page), [`${kept}-next`]);
      } finally {
        await context.close();
        await versions.close();
      }
    });

    await t.test('without Web Serial the page says what works instead; its policy holds', async () => {
      await withPage(null, async ({ page, errors }) => {
        await page.locator('#no-serial').waitFor({ state: 'visible' });
        assert.equal(await page.locator('#app').isVisible(), false);
        assert.match(await page.locator('#no-serial').textContent(), /Web Serial/);
        assert.equal(await page.evaluate(() => typeof window.createKorvane), 'undefined');
        await assertClean(page, errors);
        await page.screenshot({ path: path.join(out, 'no-serial.png') });
        // The policy is in force, not only written: a script put into the page does not run.
        const ran = await page.evaluate(() => new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', () => resolve(window.korvaneInline === true), { once: true });
          const script = document.createElement('script');
          script.textContent = 'window.korvaneInline = true;';
          document.body.append(script);
        }));
        assert.equal(ran, false);
      });
    });
  });
}
