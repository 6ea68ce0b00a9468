// Runs in the page before its own scripts: navigator.serial becomes a test port whose
// bytes travel over a WebSocket to the relay on the simulator's pty. It behaves as
// Web Serial does where the page relies on it: the speed is given at open, a second open
// fails, the streams are locked while read or written, and close needs them unlocked.
// `relayUrl` null takes Web Serial away altogether, as in a browser without it.
(({ relayUrl }) => {
  if (relayUrl === null) {
    delete Navigator.prototype.serial;
    return;
  }
  class TestPort extends EventTarget {
    constructor(url) {
      super();
      this.url = url;
      this.socket = null;
      this.readable = null;
      this.writable = null;
    }

    getInfo() { return { usbVendorId: 0x10C4, usbProductId: 0xEA60 }; }

    async open(options) {
      if (this.socket) throw new DOMException('The port is already open.', 'InvalidStateError');
      const socket = new WebSocket(this.url);
      socket.binaryType = 'arraybuffer';
      await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new DOMException('Failed to open serial port.', 'NetworkError'));
      });
      await new Promise((resolve) => {
        socket.onmessage = resolve;
        socket.send(JSON.stringify({ baudRate: options.baudRate }));
      });
      this.socket = socket;
      this.readable = new ReadableStream({
        start(controller) {
          socket.onmessage = (event) => controller.enqueue(new Uint8Array(event.data));
          socket.onclose = () => { try { controller.close(); } catch (e) { /* cancelled */ } };
        },
      });
      this.writable = new WritableStream({ write(chunk) { socket.send(chunk); } });
    }

    async close() {
      if (!this.socket) throw new DOMException('The port is already closed.', 'InvalidStateError');
      if (this.readable.locked || this.writable.locked) {
        throw new DOMException('Cannot close a port with locked streams.', 'InvalidStateError');
      }
      this.socket.close();
      this.socket = null;
      this.readable = null;
      this.writable = null;
    }
  }

  const port = new TestPort(relayUrl);
  const serial = new EventTarget();
  // Granted once, the port is there on the next visit of the page too.
  const granted = () => sessionStorage.getItem('korvane-test-port') === 'granted';
  serial.getPorts = async () => (granted() ? [port] : []);
  serial.requestPort = async () => {
    sessionStorage.setItem('korvane-test-port', 'granted');
    return port;
  };
  Object.defineProperty(Navigator.prototype, 'serial', { configurable: true, get: () => serial });
})
