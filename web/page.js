// The page around the module: it finds or asks for the charger's port, loads the module,
// and routes the browser's events into it one call at a time. A call that waits (a box, a
// read, a pause) suspends the module; until it returns, timer ticks are skipped (as a
// tick that arrives inside a running handler is on the desktop) and input waits in a
// queue, which the window object empties when it lets waiting messages run, or which runs
// once the call has returned. What the page shows about the charger comes from the window
// object's state, handed over after every call; the page never reads its own texts back.
'use strict';

(function () {
  if (window.korvaneNoSerial) return;  // no_serial.js has said what works instead

  const kBridge = { usbVendorId: 0x10C4, usbProductId: 0xEA60 };
  const kMkLButton = 0x1, kMkShift = 0x4, kMkControl = 0x8;
  const InputKind = { ButtonDown: 1, MouseMove: 2, Key: 3, Files: 4 };
  const kIdOk = 1, kIdCancel = 2;
  // Far above any update file the charger's image store can take; a larger file is
  // refused whole rather than copied in part.
  const kLargestCopiedFile = 64 * 1024 * 1024;

  const canvas = document.getElementById('window');
  const connect = document.getElementById('connect');
  const status = document.getElementById('status');
  const link = new KorvaneSerialLink();
  let win = null;
  let busy = false;
  let paintWanted = false;
  let state = null;
  const queue = [];
  const timers = new Map();
  let wakeLock = null;
  let fileCount = 0;

  function warnBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
  }

  // ---- one call into the module at a time ----

  // The last calls into the module and the input queued, for a look after a failure.
  const trace = [];
  function note(what) {
    trace.push(`${Math.round(performance.now())} ${what}`);
    if (trace.length > 200) trace.shift();
  }

  async function call(name, types = [], args = []) {
    busy = true;
    note(`> ${name} ${args.join(' ')}`);
    try {
      await Module.ccall(name, null, types, args, { async: true });
    } catch (e) {
      note(`! ${name} ${e}`);
      throw e;
    } finally {
      busy = false;
      note(`< ${name}`);
    }
    afterCall();
  }

  function afterCall() {
    if (busy) return;
    if (queue.length > 0) {
      call('korvane_run_input');
    } else if (paintWanted) {
      paintWanted = false;
      call('korvane_paint');
    }
  }

  function enqueue(input) {
    note(`+ input ${input.kind} ${input.a} ${input.b} ${input.c}`);
    queue.push(input);
    afterCall();
  }

  // ---- what the module asks of the page ----

  const page = {
    givenPaths: [],
    nextInput() {
      const input = queue.shift();
      if (input === undefined) return null;
      if (input.kind === InputKind.Files) {
        page.givenPaths = input.paths;
        input.a = input.paths.length;
      }
      return input;
    },
    publish(s) {
      state = s;
      connect.hidden = link.hasPort();
    },
  };

  const host = {
    move: (id, x, y, w, h) => win.move(id, x, y, w, h),
    show: (id, visible) => { win.show(id, visible); announce(); },
    setText: (id, text) => { win.setText(id, text); announce(); },
    setLamp: (id, lit) => win.setLamp(id, lit),
    invalidate: () => { paintWanted = true; },
    redraw: () => win.draw(),
    messageBox,
    chooseFile,
    setTimer(id, periodMs) {
      clearInterval(timers.get(id));
      timers.set(id, setInterval(() => { if (!busy) call('korvane_timer', ['number'], [id]); }, periodMs));
    },
    killTimer(id) {
      clearInterval(timers.get(id));
      timers.delete(id);
    },
    openAddress: (address) => window.open(address, '_blank', 'noopener'),
    handCursor: () => { canvas.style.cursor = 'pointer'; },
    keepAwake(awake) {
      // The screen stays on and closing the tab asks first while a transfer runs: a
      // charger left with part of its firmware needs the update run again.
      if (awake) {
        window.addEventListener('beforeunload', warnBeforeLeaving);
        if (navigator.wakeLock) {
          navigator.wakeLock.request('screen').then((lock) => { wakeLock = lock; }, () => {});
        }
      } else {
        window.removeEventListener('beforeunload', warnBeforeLeaving);
        if (wakeLock) wakeLock.release().catch(() => {});
        wakeLock = null;
      }
    },
  };

  // Screen readers hear the message line and the progress text as they change.
  function announce() {
    if (!win) return;
    const progress = win.control(KorvaneControls.ProgressText);
    const message = win.control(KorvaneControls.MessageLine);
    status.textContent = progress.visible && progress.text !== '' ? progress.text : message.text;
  }

  function messageBox(text, caption, type) {
    const box = document.getElementById('box');
    box.querySelector('.caption').textContent = caption;
    box.querySelector('.text').textContent = text;
    box.dataset.icon = ['none', 'error', 'question', 'warning', 'information'][(type & 0xF0) >> 4] || 'none';
    const okCancel = (type & 0x0F) === 1;
    box.querySelector('.cancel').hidden = !okCancel;
    return new Promise((resolve) => {
      box.returnValue = '';
      box.addEventListener('close', () => {
        // Escape is Cancel where there is one, else OK, as on the desktop.
        resolve(box.returnValue === 'ok' || !okCancel ? kIdOk : kIdCancel);
      }, { once: true });
      box.showModal();
      box.querySelector('.ok').focus();
    });
  }

  // The chosen file is copied into the module's file system, where the update reads it
  // as the desktop reads a file on disk; nothing when the chooser was cancelled or could
  // not open (a browser opens it only in answer to a click or a key).
  function chooseFile(accept) {
    note(`chooseFile, activation ${navigator.userActivation && navigator.userActivation.isActive}`);
    if (navigator.userActivation && !navigator.userActivation.isActive) return Promise.resolve(null);
    return new Promise((resolve) => {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = accept;
      input.hidden = true;
      document.body.append(input);
      input.addEventListener('change', async () => {
        const file = input.files[0];
        input.remove();
        resolve(file ? await storeFile(file) : null);
      }, { once: true });
      input.addEventListener('cancel', () => { input.remove(); resolve(null); }, { once: true });
      input.click();
    });
  }

  function freshFolder() {
    const folder = `/given/${++fileCount}`;
    Module.FS.mkdirTree(folder);
    return folder;
  }

  async function storeFile(file) {
    const path = `${freshFolder()}/${file.name}`;
    if (file.size > kLargestCopiedFile) {
      Module.FS.mkdir(path);  // no file to read: refused, and nothing of it is sent
    } else {
      Module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    }
    return path;
  }

  // ---- the browser's events ----

  function clientPoint(event) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - r.left) * 600 / r.width),
            Math.floor((event.clientY - r.top) * 450 / r.height)];
  }

  function keyFlags(event) {
    return (event.shiftKey ? kMkShift : 0) | (event.ctrlKey ? kMkControl : 0);
  }

  canvas.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    const [x, y] = clientPoint(event);
    enqueue({ kind: InputKind.ButtonDown, a: kMkLButton | keyFlags(event), b: x, c: y });
  });
  canvas.addEventListener('mousemove', (event) => {
    if (busy) return;  // a move is no news once the window object is free again
    canvas.style.cursor = 'default';
    const [x, y] = clientPoint(event);
    enqueue({ kind: InputKind.MouseMove, a: keyFlags(event), b: x, c: y });
  });
  document.addEventListener('keydown', (event) => {
    if (!event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (key !== 'o' && key !== 'u') return;
    event.preventDefault();  // the browser's own open-file and page-source keys
    enqueue({ kind: InputKind.Key, a: key === 'o' ? 0 : 1 });
  });

  // A dropped file is taken as if chosen; while an update runs every drop is refused.
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = state && state.updateRunning ? 'none' : 'copy';
  });
  window.addEventListener('drop', async (event) => {
    event.preventDefault();
    if (!state || state.updateRunning) return;
    // Taken from the event at once: the drop's data is gone once the handler returns.
    const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file')
      .map((item) => ({ entry: item.webkitGetAsEntry && item.webkitGetAsEntry(), file: item.getAsFile() }));
    const paths = [];
    for (const { entry, file } of items) {
      if (entry && entry.isDirectory) {
        const path = `${freshFolder()}/${entry.name}`;
        Module.FS.mkdir(path);
        paths.push(path);
      } else if (file) {
        paths.push(await storeFile(file));
      }
    }
    enqueue({ kind: InputKind.Files, paths });
  });

  // ---- the port ----

  function isBridge(port) {
    const info = port.getInfo();
    return info.usbVendorId === kBridge.usbVendorId && info.usbProductId === kBridge.usbProductId;
  }

  async function findGrantedPort() {
    const ports = (await navigator.serial.getPorts()).filter(isBridge);
    if (ports.length > 0) link.setPort(ports[0]);
    connect.hidden = link.hasPort();
  }

  connect.addEventListener('click', async () => {
    try {
      link.setPort(await navigator.serial.requestPort({ filters: [kBridge] }));
    } catch (e) {
      // The picker was closed without a port: the button stays.
    }
    connect.hidden = link.hasPort();
  });
  navigator.serial.addEventListener('connect', (event) => {
    if (!link.hasPort() && isBridge(event.target)) link.setPort(event.target);
    connect.hidden = link.hasPort();
  });
  navigator.serial.addEventListener('disconnect', (event) => {
    link.forget(event.target);
    connect.hidden = link.hasPort();
  });

  // ---- start ----

  function loadPicture(name) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error(`art/${name}.png`));
      image.src = `art/${name}.png`;
    });
  }

  const pictures = Promise.all(['background', 'lamp_lit', 'lamp_unlit', 'label_select', 'label_send']
    .map(loadPicture)).then(([background, lampLit, lampUnlit, labelSelect, labelSend]) =>
    ({ background, lampLit, lampUnlit, labelSelect, labelSend }));
  const moduleReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });

  Module.korvaneSerial = link;
  Module.korvanePage = page;
  Module.korvaneWindow = host;

  // For tests and the benchmark: the window object's state, and what the canvas shows.
  window.korvane = {
    state: () => (state ? { ...state } : null),
    text: (id) => (win ? win.control(id).text : ''),
    texts: (id) => (win && win.history.has(id) ? win.history.get(id).map((h) => h.text) : []),
    textTimes: (id) => (win && win.history.has(id) ? win.history.get(id).map((h) => ({ ...h })) : []),
    lamp: (id) => (win ? win.control(id).lit : false),
    visible: (id) => (win ? win.control(id).visible : false),
    painted: null,
    trace: () => [...trace],
  };

  const script = document.createElement('script');
  script.src = 'korvane.js';
  document.body.append(script);

  Promise.all([pictures, moduleReady, findGrantedPort()]).then(async ([p]) => {
    win = new KorvaneWindowCanvas(canvas, p);
    await call('korvane_start');
    win.draw();
    window.korvane.painted = performance.now();
    document.body.classList.add('started');
  });
})();
