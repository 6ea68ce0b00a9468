// The test port's far end: a WebSocket server on 127.0.0.1 that attaches each connection
// to the simulator's pty, as the bridge's driver attaches a port to the UART. A
// connection is one open of the port: its first message names the speed, which is set on
// the pty (the simulator hears only at its own speed), then bytes flow both ways until
// the page closes the port.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const tty = require('node:tty');
const { WebSocketServer } = require('ws');

function startRelay(ptyPath) {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  const opens = [];  // the speed of every open, in order
  server.on('connection', (socket) => {
    let fd = -1;
    let input = null;
    socket.once('message', (first) => {
      const { baudRate } = JSON.parse(first.toString());
      opens.push(baudRate);
      execFileSync('stty', ['-F', ptyPath, String(baudRate)]);
      fd = fs.openSync(ptyPath, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
      input = new tty.ReadStream(fd);
      input.on('data', (bytes) => socket.send(bytes));
      input.on('error', () => socket.close());
      socket.on('message', (bytes) => fs.writeSync(fd, bytes));
      socket.send(JSON.stringify({ opened: true }));
    });
    socket.on('close', () => {
      if (input) input.destroy(); else if (fd >= 0) fs.closeSync(fd);
    });
  });
  return new Promise((resolve) => server.on('listening', () => resolve({
    url: `ws://127.0.0.1:${server.address().port}/`,
    opens,
    close: () => new Promise((done) => {
      for (const client of server.clients) client.terminate();
      server.close(() => done());
    }),
  })));
}

module.exports = { startRelay };
