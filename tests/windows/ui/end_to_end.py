#!/usr/bin/env python3
"""KorvaneChargerUpdate.exe from start to end under Wine, against the charger simulator.

The simulator's pty is made the bridge's COM port in the Wine prefix (the bridge's
device key and its PortName for SetupAPI and the registry; the port name mapped to the
pty), the program is started on the X display, and the test then acts as the user:
it waits for both lamps and the charger's version, clicks the action area, chooses
the update file in the file dialog, clicks again, confirms "Install Update?" and
waits for "Updated Successfully!". The charger's record of the blocks it accepted
must equal the update file's bytes. Clicks are real pointer input (xdotool); the
screen is read back with ImageMagick; window_probe.exe reports the window's client
rectangle, its control texts and the buttons of its boxes.

With --open-with the program is started as a file manager's "Open with" starts it,
with the update file on its command line, and the test uses the keyboard only: Ctrl+U
to send the file and Enter at "Install Update?".

Usage: end_to_end.py --wine LOADER --program EXE --probe EXE --simulator SIM
                     [--screenshot PNG] [--port COM23] [--timeout S] [--open-with]
WINEPREFIX must name a booted prefix and DISPLAY an X display.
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
import time

TITLE = 'Korvane Charger UpdateV1.2'
BOX_CAPTION = 'Korvane Charger Update'
OUTER_SIZE = (613, 489)
READY_PROMPT = 'Ready to update.  Please select update file'
VERSION_TEXT = 'V 1.05-C'
LAMPS = {'USB': (69, 255), 'charger': (69, 279)}  # centres of lamps 1001 and 1002
ACTION_POINT = (440, 261)  # inside the action area, on the label
VERSION_BOX = (362, 156, 58, 12)  # inside control 1000: x, y, width, height
BRIDGE_ID = r'USB\VID_10C4&PID_EA60\SILICON_LABORATORIES-0001'
ENUM_KEY = 'HKLM\\System\\CurrentControlSet\\Enum\\' + BRIDGE_ID
PORTS_KEY = r'HKLM\Software\Wine\Ports'
CLASS_GUID = '{4d36e978-e325-11ce-bfc1-08002be10318}'  # ports
WINE_FONTS = '/usr/share/wine/fonts'


class Failure(Exception):
    pass


def log(text):
    print('[end-to-end] ' + text, flush=True)


def wait_for(what, timeout, probe, interval=0.25):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure('timed out waiting for ' + what)
        time.sleep(interval)


class Wine:
    def __init__(self, loader, probe):
        self.loader = loader
        self.probe_exe = probe

    def run(self, *args, timeout=60, check=True):
        result = subprocess.run([self.loader] + list(args), capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure('wine %s failed: %s' % (' '.join(args), result.stderr.decode(errors='replace')))
        return result

    def reg_add(self, key, name=None, data=None, kind='REG_SZ'):
        args = ['reg', 'add', key, '/f']
        if name is not None:
            args += ['/v', name, '/t', kind, '/d', data]
        self.run(*args)

    def reg_delete(self, key, name=None):
        args = ['reg', 'delete', key, '/f'] + (['/v', name] if name else [])
        self.run(*args, check=False)

    def probe(self, *args):
        """The probe's lines as lists of fields, or None when the window is not there."""
        result = self.run(self.probe_exe, *args, check=False, timeout=30)
        if result.returncode != 0:
            return None
        return [line.split(' ') for line in result.stdout.decode('utf-8').splitlines()]


class WindowState:
    def __init__(self, lines):
        self.client = self.outer = None
        self.texts, self.visible = {}, {}
        self.enabled = False
        for fields in lines:
            if fields[0] in ('client', 'outer'):
                setattr(self, fields[0], tuple(int(v) for v in fields[1:5]))
            elif fields[0] == 'text':
                self.texts[int(fields[1])] = ' '.join(fields[2:])
            elif fields[0] == 'visible':
                self.visible[int(fields[1])] = fields[2] == '1'
            elif fields[0] == 'enabled':
                self.enabled = fields[1] == '1'


class Screen:
    def __init__(self):
        info = subprocess.run(['xwininfo', '-root'], capture_output=True, text=True, check=True).stdout
        self.width = int(info.split('Width:')[1].split()[0])
        self.height = int(info.split('Height:')[1].split()[0])
        self.pixels = b''

    def capture(self):
        self.pixels = subprocess.run(['import', '-silent', '-window', 'root', '-depth', '8', 'rgb:-'],
                                     capture_output=True, check=True, timeout=60).stdout
        if len(self.pixels) != self.width * self.height * 3:
            raise Failure('screenshot has %d bytes' % len(self.pixels))

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])


def is_lit(rgb):
    # The lit lamp's disc is yellow (220, 251, 10); the unlit one dark grey.
    r, g, b = rgb
    return r > 170 and g > 190 and b < 110


def click(x, y):
    subprocess.run(['xdotool', 'mousemove', '--sync', str(x), str(y)], check=True, timeout=30)
    time.sleep(0.2)
    subprocess.run(['xdotool', 'click', '1'], check=True, timeout=30)


def press_keys(keys):
    subprocess.run(['xdotool', 'key', '--clearmodifiers', keys], check=True, timeout=30)


def click_button(wine, caption, button_id):
    lines = wine.probe('box', caption)
    if lines is None:
        raise Failure('no box "%s"' % caption)
    for fields in lines:
        if fields[0] == 'button' and int(fields[1]) == button_id:
            x, y, w, h = (int(v) for v in fields[2:6])
            click(x + w // 2, y + h // 2)
            return lines
    raise Failure('box "%s" has no button %d: %r' % (caption, button_id, lines))


def update_file_bytes():
    # Twelve blocks of 60 content bytes each, then one empty block: a chain that ends
    # exactly at the image's length.
    image = bytearray()
    for block in range(12):
        image += bytes([0, 60]) + bytes((block * 7 + i) & 0xFF for i in range(60))
    image += bytes([0, 0])
    return bytes(image)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--program', required=True)
    parser.add_argument('--probe', required=True)
    parser.add_argument('--simulator', required=True)
    parser.add_argument('--screenshot')
    parser.add_argument('--port', default='COM23')
    parser.add_argument('--timeout', type=float, default=240)
    parser.add_argument('--open-with', action='store_true',
                        help='name the file on the command line and use the keys instead of the pointer')
    parser.add_argument('--sim-arg', action='append', default=[],
                        help='one more argument for the simulator (repeat as needed)')
    args = parser.parse_args()

    prefix = os.environ.get('WINEPREFIX', '')
    if not os.path.isdir(os.path.join(prefix, 'dosdevices')):
        sys.exit('end_to_end.py: WINEPREFIX must name a booted Wine prefix (scripts/test-windows.sh makes one)')
    if not os.environ.get('DISPLAY'):
        sys.exit('end_to_end.py: DISPLAY must name an X display')
    if not os.access(args.simulator, os.X_OK):
        sys.exit('end_to_end.py: no charger simulator at %s (build the Linux tree first)' % args.simulator)
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(Failure('the whole run took too long')))
    signal.alarm(int(args.timeout))

    wine = Wine(args.wine, args.probe)
    work = tempfile.mkdtemp(prefix='korvane-e2e-')
    link = os.path.join(prefix, 'dosdevices', args.port.lower())
    simulator = program = None
    sim_log = open(os.path.join(work, 'simulator.log'), 'w')
    try:
        image = update_file_bytes()
        update_file = os.path.join(work, 'update.tp')
        with open(update_file, 'w') as f:
            f.write(image.hex().upper() + '\r\n')
        record = os.path.join(work, 'record.bin')

        simulator = subprocess.Popen(
            [args.simulator, '--devices-dir', os.path.join(work, 'devices'), '--record', record,
             '--version', '1.05-C'] + args.sim_arg,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=sim_log)
        pty = simulator.stdout.readline().decode().strip()
        if not pty.startswith('/dev/'):
            raise Failure('the simulator gave no pty: %r' % pty)
        log('simulated charger on ' + pty)

        # The bridge as its driver leaves it: a present USB device whose Device
        # Parameters name its port, and the port itself. Wine's mount manager turns the
        # Ports entry into the dosdevices link when its server starts; the run's server
        # is already up and shared with other tests, so the link is made here directly.
        wine.reg_add(ENUM_KEY, 'ClassGUID', CLASS_GUID)
        wine.reg_add(ENUM_KEY + '\\Device Parameters', 'PortName', args.port)
        wine.reg_add(PORTS_KEY, args.port, pty)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(pty, link)
        # Wine draws the window's frame itself; its caption buttons come from Wine's own
        # Marlett, which Debian installs outside the prefix.
        fonts = os.path.join(prefix, 'drive_c', 'windows', 'Fonts')
        for name in ('marlett.ttf',):
            source = os.path.join(WINE_FONTS, name)
            if os.path.exists(source) and os.path.isdir(fonts) and not os.path.exists(os.path.join(fonts, name)):
                shutil.copy(source, fonts)
        # Our window unmanaged: Wine draws its frame, and closing needs no window manager.
        app_key = 'HKCU\\Software\\Wine\\AppDefaults\\' + os.path.basename(args.program) + '\\X11 Driver'
        wine.reg_add(app_key, 'Managed', 'N')

        file_path = 'Z:' + update_file.replace('/', '\\')
        command = [args.wine, args.program] + ([file_path] if args.open_with else [])
        program = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(work, 'program.log'), 'w'))

        # Title and outer size, as the X server sees the window.
        window_id = wait_for('the main window', 60, lambda: subprocess.run(
            ['xdotool', 'search', '--name', '^' + TITLE + '$'], capture_output=True, text=True).stdout.split())[0]
        geometry = subprocess.run(['xwininfo', '-id', window_id], capture_output=True, text=True, check=True).stdout
        size = (int(geometry.split('Width:')[1].split()[0]), int(geometry.split('Height:')[1].split()[0]))
        if size != OUTER_SIZE:
            raise Failure('outer size %r, expected %r' % (size, OUTER_SIZE))
        log('window "%s" is %dx%d' % (TITLE, *size))

        def state():
            lines = wine.probe('window', TITLE)
            return WindowState(lines) if lines else None

        screen = Screen()

        def lamps_and_version():
            s = state()
            if not s or s.texts.get(1000) != VERSION_TEXT:
                return None
            screen.capture()
            cx, cy = s.client[0], s.client[1]
            lit = {name: is_lit(screen.pixel(cx + x, cy + y)) for name, (x, y) in LAMPS.items()}
            return s if all(lit.values()) else None

        s = wait_for('both lamps lit and the version shown', 60, lamps_and_version, interval=0.5)
        cx, cy = s.client[0], s.client[1]
        if s.texts.get(1003) != READY_PROMPT:
            raise Failure('message line reads %r' % s.texts.get(1003))
        vx, vy, vw, vh = VERSION_BOX
        white = sum(1 for x in range(vx, vx + vw) for y in range(vy, vy + vh)
                    if min(screen.pixel(cx + x, cy + y)) > 200)
        if white < 10:
            raise Failure('the version box shows no white text')
        log('lamps lit, version "%s" shown (%d white pixels)' % (VERSION_TEXT, white))

        if args.open_with:
            # The file from the command line: SEND FIRMWARE DATA shows without a click.
            if not (s.visible.get(1008) and not s.visible.get(1005)):
                raise Failure('the file on the command line was not taken: %r' % s.visible)
            log('update file taken from the command line')
            # The keys go to the window with the input focus: a click where nothing acts.
            click(cx + 20, cy + 20)
            press_keys('ctrl+u')
            box = wait_for('"Install Update?"', 30, lambda: wine.probe('box', BOX_CAPTION))
            if not any(f[0] == 'static' and ' '.join(f[2:]) == 'Install Update?' for f in box):
                raise Failure('the confirmation box reads %r' % box)
            press_keys('Return')
            log('Ctrl+U pressed, "Install Update?" confirmed with Enter')
        else:
            # Choose the update file.
            click(cx + ACTION_POINT[0], cy + ACTION_POINT[1])
            dialog_caption = wait_for('the file dialog', 30, lambda: next(
                (c for c in ('Open', '打开') if wine.probe('box', c) is not None), None))
            if wine.probe('settext', dialog_caption, file_path) is None:
                raise Failure('the file dialog has no name field')
            click_button(wine, dialog_caption, 1)  # IDOK: "Open"
            wait_for('mode SendData', 30, lambda: (lambda st: st and st.visible.get(1008) and
                                                   not st.visible.get(1005))(state()))
            log('update file chosen through the file dialog')

            # Start the update and confirm it.
            click(cx + ACTION_POINT[0], cy + ACTION_POINT[1])
            wait_for('"Install Update?"', 30, lambda: wine.probe('box', BOX_CAPTION))
            box = click_button(wine, BOX_CAPTION, 1)  # IDOK
            if not any(f[0] == 'static' and ' '.join(f[2:]) == 'Install Update?' for f in box):
                raise Failure('the confirmation box reads %r' % box)
            log('"Install Update?" confirmed')

        progress = []

        def finished():
            st = state()
            if st:
                text = st.texts.get(1006, '')
                if text and (not progress or progress[-1] != text):
                    progress.append(text)
                failure = wine.probe('box', 'KorvaneChargerUpdate')
                if failure:
                    raise Failure('the update failed: %r' % failure)
            return progress and progress[-1] == 'Updated Successfully!'

        wait_for('"Updated Successfully!"', 90, finished, interval=0.2)
        log('progress seen: %r' % progress)
        screen.capture()
        if args.screenshot:
            subprocess.run(['import', '-silent', '-window', 'root', '-crop',
                            '%dx%d+%d+%d' % (*OUTER_SIZE, s.outer[0], s.outer[1]), '+repage',
                            args.screenshot], check=True, timeout=60)
            log('screenshot saved as ' + args.screenshot)

        wait_for('mode SelectFile again', 30, lambda: (lambda st: st and st.visible.get(1005))(state()))
        recorded = wait_for('the charger\'s record', 30,
                            lambda: os.path.exists(record) and open(record, 'rb').read())
        if recorded != image:
            raise Failure('the charger recorded %d bytes, the file holds %d' % (len(recorded), len(image)))
        log('the charger accepted the whole image, %d bytes' % len(image))

        # The update left its record in the user's history, in the local application data.
        histories = glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Local',
                                           'Korvane', 'Charger Update', 'history.jsonl'))
        if len(histories) != 1:
            raise Failure('no single history file: %r' % histories)
        with open(histories[0], encoding='utf-8') as f:
            ours = [json.loads(line) for line in f.read().splitlines()
                    if json.loads(line)['program'] == 'KorvaneChargerUpdate']
        with open(update_file, 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if not ours or ours[-1]['outcome'] != 'succeeded' or ours[-1]['file']['sha256'] != digest \
                or ours[-1]['port'] != args.port.upper() or ours[-1]['firmware_before'] != 'V 1.05-C':
            raise Failure('the history\'s last record of the window: %r' % (ours[-1:],))
        log('the history holds the update: %r' % ours[-1])

        # Closing ends the program and lets go of the port.
        wine.probe('close', TITLE)
        program.wait(timeout=30)
        log('window closed, program ended')
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        log('FAILED: %s' % e)
        for name in ('simulator.log', 'program.log'):
            path = os.path.join(work, name)
            if os.path.exists(path):
                log('--- %s\n%s' % (name, open(path, errors='replace').read()[-4000:]))
        return 1
    finally:
        signal.alarm(0)
        if program and program.poll() is None:
            program.kill()
            program.wait()
        if simulator:
            simulator.kill()
            simulator.wait()
        sim_log.close()
        if os.path.lexists(link):
            os.unlink(link)
        wine.reg_delete(ENUM_KEY)
        wine.reg_delete(PORTS_KEY, args.port)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
