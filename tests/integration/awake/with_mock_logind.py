#!/usr/bin/env python3
"""Runs a program with a mock logind (python3-dbusmock's logind template) on a private
system bus of its own: DBUS_SYSTEM_BUS_ADDRESS points the program at that bus, so nothing
of this computer's own logind is touched.

    with_mock_logind.py -- PROGRAM [ARGS...]

The exit status is the program's.
"""
import subprocess
import sys

from dbusmock import DBusTestCase


def main():
    if '--' not in sys.argv or sys.argv.index('--') == len(sys.argv) - 1:
        sys.exit(__doc__)
    program = sys.argv[sys.argv.index('--') + 1:]
    DBusTestCase.start_system_bus()
    mock = None
    try:
        mock, _ = DBusTestCase.spawn_server_template('logind', {}, stdout=subprocess.DEVNULL)
        return subprocess.call(program)
    finally:
        if mock is not None:
            mock.terminate()
            mock.wait()
        DBusTestCase.tearDownClass()


if __name__ == '__main__':
    sys.exit(main())
