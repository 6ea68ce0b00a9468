// What the page tests share: the simulator on its pty, a static server for the built page,
// and reading the update file as the image the charger should hold.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const readline = require('node:readline');

// The simulator, its pty path read from its first line. Registered in a folder of the
// test's own, so that no other updater on the machine finds it.
async function startSimulator(program, folder, args) {
  const child = spawn(program, ['--quiet', '--devices-dir', path.join(folder, 'devices'), ...args],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const ptyPath = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`the simulator ended (${code}) before its pty`)));
  });
  return {
    ptyPath,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) { resolve(); return; }
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// Serves the built page on 127.0.0.1, a secure context where the browser offers Web Serial.
function serveSite(root) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

// The image an update file holds: every two characters one byte, read as hex digits
// (upper case; anything else counts as 0), as the updater reads it.
function imageOf(updateFile) {
  const text = fs.readFileSync(updateFile, 'latin1');
  const digit = (c) => { const v = '0123456789ABCDEF'.indexOf(c); return v < 0 ? 0 : v; };
  const bytes = [];
  for (let i = 0; i + 1 < text.length; i += 2) bytes.push(digit(text[i]) * 16 + digit(text[i + 1]));
  return Buffer.from(bytes);
}

module.exports = { startSimulator, serveSite, imageOf };
