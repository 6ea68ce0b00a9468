#!/usr/bin/env python3
"""Runs a runner under Wine with a COM port that leads to the charger simulator.

Usage: charger_sim_driver.py --wine LOADER --port COM22 --simulator PATH [--timeout S]
                             [--sim-arg=OPTION ...] -- runner.exe [args]

The runner finds the port's name in KORVANE_TEST_PORT, a folder of its own in
KORVANE_TEST_SCRATCH and the file where the simulator records what it accepted in
KORVANE_TEST_RECORD (both Linux paths). Without a simulator program the test is
skipped (exit code 77).
"""
import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile

import wine_port

SKIPPED = 77
START_SECONDS = 10
STOP_SECONDS = 5


def first_line(process, seconds):
    """The simulator's first line of output (its terminal's path), or None."""
    ready, _, _ = select.select([process.stdout], [], [], seconds)
    if not ready:
        return None
    return process.stdout.readline().decode().strip() or None


def stop(process):
    try:
        process.stdin.write(b'quit\n')
        process.stdin.close()
    except OSError:
        pass
    try:
        process.wait(STOP_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--port', required=True)
    parser.add_argument('--simulator', required=True)
    parser.add_argument('--timeout', type=float, default=120)
    parser.add_argument('--sim-arg', action='append', default=[])
    parser.add_argument('runner', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    runner = [a for a in args.runner if a != '--']
    prefix = wine_port.booted_prefix()
    if not os.access(args.simulator, os.X_OK):
        print('charger_sim_driver.py: no simulator at %s; skipped' % args.simulator)
        sys.exit(SKIPPED)

    scratch = tempfile.mkdtemp(prefix='korvane-wine-sim.')
    record = os.path.join(scratch, 'record.bin')
    log_path = os.path.join(scratch, 'simulator.log')
    code = 1
    try:
        with open(log_path, 'wb') as log:
            sim = subprocess.Popen(
                [args.simulator, '--record', record,
                 '--devices-dir', os.path.join(scratch, 'devices')] + args.sim_arg,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        try:
            device = first_line(sim, START_SECONDS)
            if device is None:
                print('charger_sim_driver.py: the simulator named no terminal', file=sys.stderr)
            else:
                env = dict(os.environ, KORVANE_TEST_PORT=args.port,
                           KORVANE_TEST_SCRATCH=scratch, KORVANE_TEST_RECORD=record)
                with wine_port.MappedPort(prefix, args.port, device):
                    code = wine_port.run_runner(args.wine, runner, env, args.timeout)
        finally:
            stop(sim)
        if code != 0:
            with open(log_path, errors='replace') as log:
                sys.stderr.write('--- simulator log ---\n' + log.read())
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(code)


if __name__ == '__main__':
    main()
