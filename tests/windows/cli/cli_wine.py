#!/usr/bin/env python3
"""korvane-update.exe under Wine against two simulated chargers, each on its own bridge.

One simulator process presents both chargers (paced like a real line, answering the
handshake's identify command with the whole version reply; the second talks at 1200 baud
only, so its link has to find the speed). Each charger's bridge is
made present in the Wine prefix as its driver leaves it: a USB device key whose Device
Parameters name its COM port, and the port itself, a link to the charger's pty. The
program is then run as a user runs it in a console: list, info, flash (the first
bridge, and a port named with --port), and flash --all, in text and as JSON Lines; list
once more as Windows 98 runs it, from the driver keys of that family; station, stopped
with Ctrl-C while the slower charger is still being updated; doctor, which checks the
first bridge and polls its charger; at last the history those updates left in the
user's local application data, and `history --json`.
What each charger accepted must equal the update file's bytes.

Usage: cli_wine.py --wine LOADER --program EXE --simulator SIM [--timeout S]
WINEPREFIX must name a booted prefix (scripts/test-windows.sh makes one).
"""
import argparse
import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'link'))
import wine_port  # noqa: E402

ID_BASE = 'USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001'
ENUM_ROOT = 'HKLM\\System\\CurrentControlSet\\Enum\\'
CLASS_GUID = '{4d36e978-e325-11ce-bfc1-08002be10318}'  # ports
PORTS = {1: 'COM30', 2: 'COM31'}
VERSION = 'V 1.05-C'
ARGS = None


def bridge_id(n):
    return ID_BASE + ('-%d' % n if n > 1 else '')


def name(n):
    # The bridge's serial and where it is plugged in: Wine's device list records no
    # location, so the port stands in for it.
    return bridge_id(n).rsplit('\\', 1)[1] + '@' + PORTS[n]


def listed(stdout):
    # The rows of list's table under its heading: (charger, port, instance id) each.
    lines = stdout.splitlines()
    if not lines:
        return []
    assert lines[0].split() == ['charger', 'port', 'instance', 'id'], lines[0]
    return [tuple(line.split()) for line in lines[1:]]


def update_file_bytes():
    # Twenty blocks of 60 content bytes each, then one empty block: a chain that ends
    # exactly at the image's length.
    image = bytearray()
    for block in range(20):
        image += bytes([0, 60]) + bytes((block * 11 + i) & 0xFF for i in range(60))
    image += bytes([0, 0])
    return bytes(image)


class TwoChargers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine_port.booted_prefix()
        cls.work = tempfile.mkdtemp(prefix='korvane-cli-wine.')
        cls.image = update_file_bytes()
        update_file = os.path.join(cls.work, 'update.tp')
        cls.update_file = 'Z:' + update_file.replace('/', '\\')  # as Windows names it
        with open(update_file, 'w') as f:
            f.write(cls.image.hex().upper() + '\r\n')
        cls.record = os.path.join(cls.work, 'record.bin')
        cls.sim_log = open(os.path.join(cls.work, 'simulator.log'), 'w')
        cls.sim = subprocess.Popen(
            [ARGS.simulator, '--chargers', '2', '--line-rate', '--identify-with-version',
             '--record', cls.record, '--devices-dir', os.path.join(cls.work, 'devices'),
             '--charger', '2', '--speed', '1200'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=cls.sim_log)
        cls.links = []
        try:
            for n in (1, 2):
                pty = cls.sim.stdout.readline().decode().strip()
                if not pty.startswith('/dev/'):
                    raise RuntimeError('the simulator gave no pty for charger %d: %r' % (n, pty))
                key = ENUM_ROOT + bridge_id(n)
                cls.reg('add', key, '/v', 'ClassGUID', '/t', 'REG_SZ', '/d', CLASS_GUID)
                cls.reg('add', key + '\\Device Parameters', '/v', 'PortName', '/t', 'REG_SZ',
                        '/d', PORTS[n])
                link = wine_port.MappedPort(cls.prefix, PORTS[n], pty)
                link.__enter__()
                cls.links.append(link)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for link in cls.links:
            link.__exit__(None, None, None)
        for n in (1, 2):
            cls.reg('delete', ENUM_ROOT + bridge_id(n), check=False)
        try:
            cls.sim.stdin.write(b'quit\n')
            cls.sim.stdin.close()
            cls.sim.wait(5)
        except (OSError, subprocess.TimeoutExpired):
            cls.sim.kill()
            cls.sim.wait()
        cls.sim_log.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def reg(cls, action, key, *rest, check=True):
        subprocess.run([ARGS.wine, 'reg', action, key, '/f'] + list(rest), check=check,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def run_program(self, *args):
        result = subprocess.run([ARGS.wine, ARGS.program] + list(args), capture_output=True,
                                text=True, encoding='utf-8', errors='replace', timeout=120)
        self.last = result
        return result

    def explain(self):
        with open(os.path.join(self.work, 'simulator.log'), errors='replace') as log:
            sim = log.read()[-4000:]
        last = getattr(self, 'last', None)
        return '\n--- stdout ---\n%s\n--- stderr ---\n%s\n--- simulator log ---\n%s' % (
            last.stdout if last else '', last.stderr if last else '', sim)

    def record_of(self, n):
        return os.path.join(self.work, 'record-%d.bin' % n)

    def forget_records(self):
        for n in (1, 2):
            if os.path.exists(self.record_of(n)):
                os.unlink(self.record_of(n))

    def assert_updated(self, n):
        deadline = time.monotonic() + 10
        while not os.path.exists(self.record_of(n)) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertTrue(os.path.exists(self.record_of(n)), 'charger %d recorded nothing' % n + self.explain())
        with open(self.record_of(n), 'rb') as f:
            self.assertEqual(f.read(), self.image, 'charger %d' % n + self.explain())

    def events(self, stdout):
        lines = [json.loads(line) for line in stdout.splitlines() if line.strip()]
        for line in lines:
            self.assertIn('time', line)
        return lines

    # The tests run in the order of their names.
    def test_1_list_shows_both_bridges_with_their_ports(self):
        result = self.run_program('list')
        self.assertEqual(result.returncode, 0, self.explain())
        self.assertEqual(sorted(listed(result.stdout)),
                         sorted((name(n), PORTS[n], bridge_id(n)) for n in (1, 2)), self.explain())

        result = self.run_program('list', '--json')
        self.assertEqual(result.returncode, 0, self.explain())
        found = {e['charger']: e for e in self.events(result.stdout)}
        self.assertEqual(set(found), {name(1), name(2)}, self.explain())
        for n in (1, 2):
            self.assertEqual(found[name(n)]['event'], 'found')
            self.assertEqual(found[name(n)]['port'], PORTS[n])
            self.assertEqual(found[name(n)]['instance_id'], bridge_id(n))

    def test_2_info_reads_the_first_chargers_version(self):
        result = self.run_program('info', '--wait', '20')
        self.assertEqual(result.returncode, 0, self.explain())
        self.assertEqual(result.stdout.strip(), VERSION, self.explain())

        result = self.run_program('info', '--port', 'com31', '--json')
        self.assertEqual(result.returncode, 0, self.explain())
        kinds = [e['event'] for e in self.events(result.stdout)]
        self.assertEqual(kinds[0], 'found', self.explain())
        self.assertIn('ready', kinds)
        self.assertEqual(kinds[-1], 'result')
        versions = [e for e in self.events(result.stdout) if e['event'] == 'version']
        self.assertEqual(len(versions), 1, self.explain())

    def test_3_flash_updates_the_first_bridge_or_the_port_named(self):
        first = listed(self.run_program('list').stdout)[0][2]
        n_first = 1 if first == bridge_id(1) else 2
        self.forget_records()
        result = self.run_program('flash', self.update_file, '--yes', '--wait', '20')
        self.assertEqual(result.returncode, 0, self.explain())
        self.assertIn('Updated Successfully!', result.stdout + result.stderr, self.explain())
        self.assert_updated(n_first)
        self.assertFalse(os.path.exists(self.record_of(3 - n_first)), 'the other charger was touched')

        self.forget_records()
        result = self.run_program('flash', self.update_file, '--yes', '--port', PORTS[2])
        self.assertEqual(result.returncode, 0, self.explain())
        self.assert_updated(2)
        self.assertFalse(os.path.exists(self.record_of(1)), 'charger 1 was touched')

    def test_4_flash_all_updates_both_at_once(self):
        self.forget_records()
        result = self.run_program('flash', self.update_file, '--all', '--yes', '--wait', '20')
        self.assertEqual(result.returncode, 0, self.explain())
        self.assert_updated(1)
        self.assert_updated(2)
        table = result.stdout.splitlines()
        self.assertIn('2 of 2 chargers updated', table, self.explain())
        for n in (1, 2):
            row = [line for line in table if line.startswith(name(n) + ' ')]
            self.assertEqual(len(row), 1, self.explain())
            self.assertIn(PORTS[n], row[0])
            self.assertIn('1.05-C', row[0])
            self.assertIn('Updated Successfully!', row[0])
            # Each charger's own lines carry its name.
            self.assertTrue(any(line.startswith(name(n) + ': ') for line in table), self.explain())

        self.forget_records()
        result = self.run_program('flash', self.update_file, '--all', '--yes', '--json')
        self.assertEqual(result.returncode, 0, self.explain())
        events = self.events(result.stdout)
        results = {e['charger']: e for e in events if e['event'] == 'result'}
        self.assertEqual(set(results), {name(1), name(2)}, self.explain())
        for n in (1, 2):
            self.assertEqual(results[name(n)]['exit'], 0)
            progress = [e for e in events if e['event'] == 'progress' and e['charger'] == name(n)]
            self.assertTrue(progress, self.explain())
            self.assertEqual(progress[-1]['acknowledged'], progress[-1]['length'], self.explain())
        self.assert_updated(1)
        self.assert_updated(2)

    def test_5_list_reads_the_9x_familys_driver_keys_there(self):
        # The driver keys name the ports the other way round from the device parameters,
        # so the listing shows which records it read.
        driver_keys = 'HKLM\\Enum\\SLABCR'
        app_key = 'HKCU\\Software\\Wine\\AppDefaults\\' + os.path.basename(ARGS.program)
        try:
            for index, n in enumerate((1, 2)):
                key = driver_keys + '\\guid\\%04d' % index
                for value, text in (('CRLowerDeviceID', bridge_id(n)), ('Portname', PORTS[3 - n])):
                    # REG_SZ, as the driver writes them.
                    self.reg('add', key, '/v', value, '/t', 'REG_SZ', '/d', text)
            wine_port.report_version_to(ARGS.wine, ARGS.program, 'win98')
            result = self.run_program('list')
        finally:
            self.reg('delete', app_key, check=False)
            self.reg('delete', driver_keys, check=False)
        self.assertEqual(result.returncode, 0, self.explain())
        self.assertEqual(sorted(row[1:] for row in listed(result.stdout)),
                         sorted((PORTS[3 - n], bridge_id(n)) for n in (1, 2)), self.explain())

    # Wine hands the loader's SIGINT to the program as Ctrl-C.
    def test_6_station_updates_each_charger_and_stops_at_ctrl_c(self):
        logs = os.path.join(self.work, 'logs')
        os.mkdir(logs)
        self.forget_records()
        station = subprocess.Popen(
            [ARGS.wine, ARGS.program, 'station', self.update_file, '--yes',
             '--log', 'Z:' + logs.replace('/', '\\')],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding='utf-8',
            errors='replace')
        out, err = [], []
        readers = [threading.Thread(target=lambda s=s, lines=lines: lines.extend(s), daemon=True)
                   for s, lines in ((station.stdout, out), (station.stderr, err))]
        for reader in readers:
            reader.start()

        def seen(text):
            return any(text in line for line in out)

        try:
            # Charger 1 (19200 baud) is done while charger 2 (1200 baud) is still sending.
            deadline = time.monotonic() + 90
            while not (seen('station: 1 passed, 0 failed') and seen(name(2) + ': Transferring')):
                self.assertLess(time.monotonic(), deadline, 'no first pass:\n' + ''.join(out + err))
                time.sleep(0.1)
            self.assertFalse(seen(name(2) + ': Updated Successfully!'), ''.join(out))
            station.send_signal(signal.SIGINT)
            time.sleep(1)
            station.send_signal(signal.SIGINT)
            code = station.wait(90)
        finally:
            if station.poll() is None:
                station.kill()
                station.wait()
        for reader in readers:
            reader.join(10)
        station.stdout.close()
        station.stderr.close()
        text = ''.join(out) + '\n--- stderr ---\n' + ''.join(err)
        self.assertEqual(code, 0, text)
        self.assertIn('Stopping: the updates under way finish first\n', err, text)
        self.assertIn('An update is running: the station stops once it has finished\n', err, text)
        self.assertEqual(out[-1], 'station stopped: 2 passed, 0 failed\n', text)
        self.assert_updated(1)
        self.assert_updated(2)
        written = sorted(os.listdir(logs))
        self.assertEqual(len(written), 2, written)
        for n, log in zip((1, 2), written):
            self.assertTrue(log.endswith('-%s.log' % name(n).replace('@', '_')), written)
            with open(os.path.join(logs, log)) as f:
                events = self.events(f.read())
            self.assertEqual(events[0]['event'], 'attempt')
            self.assertEqual(events[-1]['event'], 'result')
            self.assertEqual(events[-1]['exit'], 0)

    def test_7_doctor_checks_the_first_bridge_and_polls_its_charger(self):
        result = self.run_program('doctor')
        self.assertEqual(result.returncode, 0, self.explain())
        lines = {line[9:22].strip(): (line[:8].strip(), line[23:])
                 for line in result.stdout.splitlines() if line[:8].strip() in ('ok', 'skipped', 'warning', 'PROBLEM')}
        self.assertEqual(list(lines), ['bridge', 'driver', 'port', 'holder', 'charger'], self.explain())
        self.assertEqual(lines['bridge'], ('ok', 'USB bridge 10C4:EA60 in the device list: ' + bridge_id(1)))
        # Keys planted in the registry have no device node whose status Wine keeps.
        self.assertIn(lines['driver'][0], ('ok', 'skipped'), self.explain())
        self.assertEqual(lines['port'], ('ok', 'serial port ' + PORTS[1]))
        self.assertEqual(lines['holder'], ('ok', 'no other program has %s open' % PORTS[1]))
        self.assertEqual(lines['charger'], ('ok', 'a charger in update mode answers the status poll at 19200 baud'))
        self.assertTrue(result.stdout.endswith('\nNothing here stops an update.\n'), self.explain())

        result = self.run_program('doctor', '--json')
        self.assertEqual(result.returncode, 0, self.explain())
        report = json.loads(result.stdout)
        self.assertTrue(report['ready'])
        self.assertEqual(report['problems'], 0)
        self.assertEqual([f['check'] for f in report['findings']],
                         ['bridge', 'driver', 'port', 'holder', 'charger'])


    def test_8_history_keeps_each_update_in_local_application_data(self):
        # Every update above left its record where Windows keeps a user's local data.
        files = glob.glob(os.path.join(self.prefix, 'drive_c', 'users', '*', 'AppData', 'Local',
                                       'Korvane', 'Charger Update', 'history.jsonl'))
        self.assertEqual(len(files), 1, files)
        with open(files[0], encoding='utf-8') as f:
            lines = f.read().splitlines()
        records = [json.loads(line) for line in lines]
        with open(os.path.join(self.work, 'update.tp'), 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        flashes = [r for r in records if r['program'] == 'korvane-update']
        # flash twice, flash --all twice over two chargers, station over two.
        self.assertGreaterEqual(len(flashes), 8, lines)
        for record in flashes:
            self.assertEqual(record['file'], {'name': 'update.tp', 'size': len(self.image) * 2 + 2,
                                              'sha256': digest}, record)
            self.assertEqual(record['outcome'], 'succeeded', record)
            self.assertEqual(record['firmware_before'], VERSION, record)
        self.assertIn(PORTS[2], [r['port'] for r in flashes])
        self.assertTrue({name(1), name(2)} <= {r['charger'] for r in flashes}, lines)

        result = self.run_program('history', '--json')
        self.assertEqual(result.returncode, 0, self.explain())
        self.assertEqual(result.stdout.splitlines(), lines)

def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--program', required=True)
    parser.add_argument('--simulator', required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.access(ARGS.simulator, os.X_OK):
        sys.exit('cli_wine.py: no charger simulator at %s (build the Linux tree first)' % ARGS.simulator)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
