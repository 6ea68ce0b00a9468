#!/usr/bin/env python3
"""Runs a port test runner under Wine with a COM port that leads to a pty, and plays
the far end of the line (the requests are described in line_peer.h).

Usage: serial_peer.py --wine LOADER --port COM20 [--timeout S]
                      [--windows-version win98] -- runner.exe [args]

WINEPREFIX must name a prefix that has been booted; the port is mapped in it for the
run and the mapping removed afterwards. --windows-version makes Wine report that
version of Windows to the runner (and to nothing else).
"""
import argparse
import os
import select
import struct
import sys
import termios
import threading
import time
import tty

import wine_port

HOLD_SECONDS = 4.0
QUIET_SECONDS = 0.3
LATE_SECONDS = 0.2

SPEEDS = {getattr(termios, name): int(name[1:])
          for name in dir(termios) if name[0] == 'B' and name[1:].isdigit()}
SIZES = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}


class Peer(threading.Thread):
    """Answers the runner's requests on the pty's master side."""

    def __init__(self, master, slave):
        super().__init__(daemon=True)
        self.master = master
        self.slave = slave
        self.stopping = threading.Event()
        self.pending = bytearray()
        self.error = None

    def run(self):
        try:
            while not self.stopping.is_set():
                self.pending += self.read_some(0.05)
                self.serve()
        except Exception as e:  # reported by the driver after the run
            self.error = e

    def read_some(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return b''
        try:
            return os.read(self.master, 65536)
        except OSError:
            return b''

    def send(self, data):
        os.write(self.master, bytes(data))

    def take(self, count):
        """The next `count` request bytes, waiting for them to arrive."""
        deadline = time.monotonic() + 5
        while len(self.pending) < count:
            if time.monotonic() > deadline:
                raise RuntimeError('request cut short: %r' % bytes(self.pending))
            self.pending += self.read_some(0.05)
        taken = bytes(self.pending[:count])
        del self.pending[:count]
        return taken

    def serve(self):
        while self.pending:
            request = self.take(1)[0]
            if request == ord('S'):
                self.send(self.settings())
            elif request == ord('E'):
                count = self.take(1)[0]
                self.send(b ^ 0xFF for b in self.take(count))
            elif request == ord('N'):
                self.send(range(self.take(1)[0]))
            elif request == ord('L'):
                time.sleep(LATE_SECONDS)
                self.send([0xD5, 0x01])
            elif request == ord('H'):
                self.hold()
            # anything else is line noise to the peer

    def hold(self):
        time.sleep(HOLD_SECONDS)
        self.pending.clear()
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < QUIET_SECONDS:
            if self.read_some(0.05):
                quiet_since = time.monotonic()
        self.send(b'h')

    def settings(self):
        _, _, cflag, _, _, ospeed, _ = termios.tcgetattr(self.slave)
        parity = 0
        if cflag & termios.PARENB:
            parity = 1 if cflag & termios.PARODD else 2
        stop = 2 if cflag & termios.CSTOPB else 1
        return struct.pack('<IBBBB', SPEEDS.get(ospeed, 0), SIZES[cflag & termios.CSIZE],
                           parity, stop, ord('S'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--port', required=True)
    parser.add_argument('--timeout', type=float, default=120)
    parser.add_argument('--windows-version')
    parser.add_argument('runner', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    runner = [a for a in args.runner if a != '--']
    prefix = wine_port.booted_prefix()
    if args.windows_version:
        wine_port.report_version_to(args.wine, runner[0], args.windows_version)

    master, slave = os.openpty()
    # Raw, so no byte is changed or echoed before Wine sets the port up. The slave stays
    # open here: its settings are read back for 'S', and the master keeps working while
    # Wine closes and reopens the port.
    tty.setraw(slave)
    peer = Peer(master, slave)
    peer.start()
    env = dict(os.environ, KORVANE_TEST_PORT=args.port)
    try:
        with wine_port.MappedPort(prefix, args.port, os.ttyname(slave)):
            code = wine_port.run_runner(args.wine, runner, env, args.timeout)
    finally:
        peer.stopping.set()
        peer.join(HOLD_SECONDS + 2)
        os.close(master)
        os.close(slave)
    if peer.error is not None:
        print('serial_peer.py: peer failed: %s' % peer.error, file=sys.stderr)
        code = code or 1
    sys.exit(code)


if __name__ == '__main__':
    main()
