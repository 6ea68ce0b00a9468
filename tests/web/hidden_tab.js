// A tab driven through the DevTools protocol alone, in a browser context of its own, so
// that it can be sent to the background. Playwright keeps the pages it drives shown (it
// emulates focus, which keeps a page visible); this tab is made in a window of its own,
// and a second tab brought to the front of that window hides it, as a person switching
// tabs does. Its test port talks to `relay` through the same binding as in the other
// tests.
'use strict';

async function openHiddenableTab(browser, { script, relay }) {
  const cdp = await browser.newBrowserCDPSession();
  const { browserContextId } = await cdp.send('Target.createBrowserContext', { disposeOnDetach: true });
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', newWindow: true, browserContextId });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: false });

  let next = 0;
  const pending = new Map();
  const events = [];
  cdp.on('Target.receivedMessageFromTarget', (event) => {
    if (event.sessionId !== sessionId) return;
    const message = JSON.parse(event.message);
    if (message.id !== undefined) {
      const asked = pending.get(message.id);
      pending.delete(message.id);
      if (!asked) return;
      if (message.error) asked.reject(new Error(`${asked.method}: ${message.error.message}`));
      else asked.resolve(message.result);
      return;
    }
    for (const listener of events) listener(message);
  });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++next;
    pending.set(id, { method, resolve, reject });
    cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) })
      .catch(reject);
  });
  const evaluate = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
    return r.result.value;
  };

  const deliver = relay ? relay.sender((m) => send('Runtime.evaluate', { expression: `window.korvaneTestLineDeliver(${JSON.stringify(m)})` })) : null;
  events.push((message) => {
    if (message.method === 'Runtime.bindingCalled' && message.params.name === 'korvaneTestLine' && relay) {
      relay.handle(message.params.payload, deliver);
    }
  });
  await send('Page.enable');
  await send('Runtime.enable');
  await send('Page.addScriptToEvaluateOnNewDocument', { source: script });
  await send('Runtime.addBinding', { name: 'korvaneTestLine' });

  return {
    evaluate,
    async goto(url) {
      const loaded = new Promise((resolve) => events.push((m) => { if (m.method === 'Page.loadEventFired') resolve(); }));
      await send('Page.navigate', { url });
      await loaded;
    },
    // A click of the main button at a point of the page, as the person's hand makes it.
    async click(x, y) {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
      }
    },
    // Another tab of the same window comes to the front.
    async hide() {
      await cdp.send('Target.createTarget', { url: 'about:blank', newWindow: false, background: false, browserContextId });
    },
    async close() {
      await cdp.send('Target.disposeBrowserContext', { browserContextId }).catch(() => {});
      await cdp.detach().catch(() => {});
    },
  };
}

module.exports = { openHiddenableTab };
