// The firmware catalogue's side of the page: files fetched from the page's own site
// (firmware/ beside it), always from the network, within a byte limit; and the firmware
// dialog, which shows the rows the module made (newest first, the charger's version and
// older ones marked) and hands back the row taken with "Use this firmware"; the copies
// kept for use offline. What is fetched or kept is checked in the module
// (src/shells/web/site_catalog.cpp) before it is used, and kept only once it passed.
'use strict';

// A fetch still under way after this long counts as no answer, as the desktop's do.
const kKorvaneSiteFetchLimitMs = 60000;

// { status: 'ok' | 'not-found' | 'server' | 'network' | 'too-large', code, bytes }
async function korvaneFetchSiteFile(path, limit) {
  let response;
  try {
    // Never the browser's kept copy: a stale catalogue must not pass for the published one.
    response = await fetch(path, { cache: 'no-store', credentials: 'same-origin',
                                   signal: AbortSignal.timeout(kKorvaneSiteFetchLimitMs) });
  } catch (e) {
    return { status: 'network', code: 0 };
  }
  if (response.status === 404 || response.status === 410) return { status: 'not-found', code: response.status };
  if (response.status !== 200) return { status: 'server', code: response.status };
  const parts = [];
  let total = 0;
  try {
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return { status: 'too-large', code: response.status };
      }
      parts.push(value);
    }
  } catch (e) {
    return { status: 'network', code: response.status };
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { status: 'ok', code: response.status, bytes };
}

// The last catalogue, signature and files the module checked and took, kept for use
// offline in a cache of their own (not the page's version's), under their addresses. The
// module checks them again whenever it reads them.
const kKorvaneFirmwareCache = 'korvane-firmware';

async function korvaneKeptSiteFile(path, limit) {
  try {
    const cache = await caches.open(kKorvaneFirmwareCache);
    const kept = await cache.match(new URL(path, document.baseURI).href);
    if (!kept) return { status: 'not-found', code: 0 };
    const bytes = new Uint8Array(await kept.arrayBuffer());
    return bytes.length > limit ? { status: 'too-large', code: 0 } : { status: 'ok', code: 0, bytes };
  } catch (e) {
    return { status: 'not-found', code: 0 };
  }
}

async function korvaneKeepSiteFile(path, bytes) {
  try {
    const cache = await caches.open(kKorvaneFirmwareCache);
    await cache.put(new URL(path, document.baseURI).href, new Response(bytes));
  } catch (e) {
    // Not kept: the page works on, online only.
  }
}

function korvaneFirmwareDialog(dialog) {
  const part = (name) => dialog.querySelector(`.${name}`);
  const use = part('use');
  const body = part('rows').tBodies[0];
  let rowCount = 0;
  let answer = null;  // resolves the choice under way

  function finish(row) {
    if (answer === null) return;
    const resolve = answer;
    answer = null;
    resolve(row);
  }

  use.addEventListener('click', (event) => {
    event.preventDefault();  // the dialog stays open while the file is fetched and checked
    const chosen = dialog.querySelector('input[name="firmware-row"]:checked');
    if (chosen === null || answer === null) return;
    use.disabled = true;
    finish(Number(chosen.value));
  });
  dialog.addEventListener('close', () => finish(-1));

  return {
    open(words) {
      part('caption').textContent = words.caption;
      part('intro').textContent = words.intro;
      use.textContent = words.use;
      part('cancel').textContent = words.cancel;
      const headings = part('rows').tHead.rows[0].cells;
      headings[0].textContent = words.versionHeading;
      headings[1].textContent = words.releasedHeading;
      headings[3].textContent = words.notesHeading;
      part('origin').textContent = words.fetching;
      part('message').textContent = '';
      part('rows').hidden = true;
      body.replaceChildren();
      rowCount = 0;
      use.disabled = true;
      if (!dialog.open) dialog.showModal();
    },
    list(rows, origin) {
      part('origin').textContent = origin;
      body.replaceChildren(...rows.map((row, index) => {
        const tr = document.createElement('tr');
        tr.dataset.version = row.version;
        if (row.onCharger) tr.dataset.onCharger = '';
        if (row.older) tr.dataset.older = '';
        const choose = document.createElement('input');
        choose.type = 'radio';
        choose.name = 'firmware-row';
        choose.value = String(index);
        choose.id = `firmware-row-${index}`;
        choose.checked = index === 0;
        const label = document.createElement('label');
        label.htmlFor = choose.id;
        label.textContent = row.version;
        const cells = [[choose, label], [row.released], [row.marks], [row.notes]].map((content) => {
          const td = document.createElement('td');
          td.append(...content);
          return td;
        });
        cells[2].className = 'marks';
        cells[3].className = 'notes';
        tr.append(...cells);
        return tr;
      }));
      rowCount = rows.length;
      part('rows').hidden = rowCount === 0;
    },
    message(text, problem) {
      part('message').textContent = text;
      part('message').dataset.problem = problem ? 'yes' : 'no';
    },
    choice() {
      return new Promise((resolve) => {
        if (!dialog.open) {
          resolve(-1);
          return;
        }
        answer = resolve;
        use.disabled = rowCount === 0;
      });
    },
    shown: () => dialog.open,
    close() {
      finish(-1);
      if (dialog.open) dialog.close();
    },
  };
}

if (typeof module !== 'undefined') module.exports = { korvaneFetchSiteFile };
