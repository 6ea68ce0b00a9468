#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh prefix: a silent install for the current
user, what it put where, korvane-update from a new command prompt, an upgrade refused
while the program runs and then made over it, and a silent uninstall that leaves nothing it added and keeps the user's
remembered folder; then the same for all users, where an update file is also opened
through the file type (`start`, the shell's association) and must reach the window.

Wine's shell reads file types from the machine's classes only, not the user's (Windows
merges the two), so the association is followed for the all-users installation.

Usage: installer_wine.py --wine LOADER --installer SETUP.EXE --version X.Y.Z --update-file TP
WINESERVER may name Wine's server (as scripts/test-windows.sh sets it). The prefix and an
X display (Xvfb) are made here for this test alone, and removed at the end.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

APP = 'Korvane Charger Update'
SETTINGS = r'Software\Korvane\Charger Update'
UNINSTALL = r'Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaneChargerUpdate'
FILE_TYPE = 'Korvane.ChargerUpdateFile'
USER_PATH_KEY = r'HKEY_CURRENT_USER\Environment'
SYSTEM_PATH_KEY = r'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager\Environment'
FILES = ('KorvaneChargerUpdate.exe', 'korvane-update.exe', 'README.txt', 'uninstall.exe')
ARGS = None
PREFIX = None
DISPLAY = None  # a display of its own: the windows of other tests are not taken for ours


def wine_env():
    # No menu entries or file associations of the Linux desktop made from the shortcuts,
    # and no runtime installers at the boot.
    return dict(os.environ, WINEPREFIX=PREFIX, WINEARCH='win64', WINEDEBUG='-all', DISPLAY=DISPLAY,
                WINEDLLOVERRIDES='winemenubuilder.exe=d;mscoree,mshtml=')


def wine(*args, timeout=120, check=True):
    """A Windows program run to its end. Its output goes through files: programs it starts
    that stay (the desktop, services, the window) would hold pipes open."""
    began = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([ARGS.wine] + list(args), stdin=subprocess.DEVNULL, stdout=out,
                              stderr=err, timeout=timeout, env=wine_env()).returncode
        out.seek(0)
        err.seek(0)
        result = subprocess.CompletedProcess(args, code, out.read(), err.read())
    if os.environ.get('KORVANE_TIMING'):
        print('%.1fs wine %s' % (time.monotonic() - began, ' '.join(args)), file=sys.stderr)
    if check and result.returncode != 0:
        raise AssertionError('wine %s: exit %d\n%s' % (' '.join(args), result.returncode,
                                                      result.stderr.decode(errors='replace')))
    return result


def parse_reg_export(text):
    """{key path (lower case): {value name (lower case, '' the default): data}} of a
    `reg export` file; strings and expandable strings as text, dwords as ints."""
    keys, current, pending = {}, None, ''
    for raw in text.splitlines():
        line = pending + raw.strip()
        pending = ''
        if line.endswith('\\') and '=hex' in line:
            pending = line[:-1]
            continue
        if line.startswith('[') and line.endswith(']'):
            current = keys.setdefault(line[1:-1].lower(), {})
        elif current is not None and '=' in line:
            if line.startswith('@='):
                name, data = '', line[2:]
            elif line.startswith('"'):
                end = line.index('"=', 1)
                name, data = line[1:end].replace('\\\\', '\\'), line[end + 2:]
            else:
                continue
            if data.startswith('"'):
                value = data[1:-1].replace('\\"', '"').replace('\\\\', '\\')
            elif data.startswith('dword:'):
                value = int(data[6:], 16)
            elif data.startswith('hex(2):'):
                raw_bytes = bytes(int(b, 16) for b in data[7:].replace(' ', '').split(',') if b)
                value = raw_bytes.decode('utf-16-le').rstrip('\0')
            else:
                value = data
            current[name.lower()] = value
    return keys


class Registry:
    """One look at the keys the installer writes under `root` (HKEY_CURRENT_USER or
    HKEY_LOCAL_MACHINE), or at the one key `root` names."""

    def __init__(self, work, root):
        if root in ('HKEY_CURRENT_USER', 'HKEY_LOCAL_MACHINE'):
            parts = [root + '\\' + key for key in (
                SETTINGS, UNINSTALL, r'Software\Classes\.tp', r'Software\Classes' + '\\' + FILE_TYPE)]
        else:
            parts = [root]
        self.keys = {}
        out = os.path.join(work, 'export.reg')
        for part in parts:
            if os.path.exists(out):
                os.unlink(out)
            if wine('reg', 'export', part, windows_path(out), '/y', check=False).returncode == 0:
                with open(out, 'rb') as f:
                    self.keys.update(parse_reg_export(f.read().decode('utf-16')))

    def value(self, key, name=''):
        return self.keys.get(key.lower(), {}).get(name.lower())

    def has(self, key):
        return key.lower() in self.keys


def windows_path(unix):
    return 'Z:' + unix.replace('/', '\\')


def unix_path(windows):
    """Where a C: or Z: path of the prefix is on this machine."""
    drive, rest = windows[:3].upper(), windows[3:].replace('\\', '/')
    if drive == 'Z:\\':
        return '/' + rest
    assert drive == 'C:\\', windows
    return os.path.join(PREFIX, 'drive_c', rest)


def window_shown():
    """Whether the program's window is on the display (Wine's tasklist lists nothing)."""
    return subprocess.run(['xdotool', 'search', '--name', '^Korvane Charger Update'],
                          capture_output=True, env=wine_env()).returncode == 0


def wait_for(what, probe, timeout=60):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.25)


class InstallerOnWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global PREFIX, DISPLAY
        cls.work = tempfile.mkdtemp(prefix='korvane-installer.')
        read_end, write_end = os.pipe()
        cls.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24',
                                     '-nolisten', 'tcp'], pass_fds=(write_end,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            DISPLAY = ':' + display.readline().strip()
        PREFIX = os.path.join(cls.work, 'prefix')
        os.mkdir(PREFIX)
        # A server that stays up between the many short programs run here.
        subprocess.run([os.environ.get('WINESERVER', 'wineserver'), '-p'], env=wine_env(), check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wine('wineboot', '-i', timeout=300)
        # Where the shell's folders are, read once through a command prompt.
        out = wine('cmd', '/c', 'echo', '%LOCALAPPDATA%;%APPDATA%;%USERPROFILE%;%ProgramW6432%;'
                   '%ALLUSERSPROFILE%').stdout.decode().strip()
        cls.local, cls.appdata, cls.profile, cls.program_files, cls.all_users = out.split(';')
        cls.user_path = cls.paths()
        # A folder the window remembered before, which the uninstall keeps.
        wine('reg', 'add', 'HKCU\\' + SETTINGS, '/v', 'FileDialogFolder', '/t', 'REG_SZ',
             '/d', 'C:\\', '/f')

    @classmethod
    def tearDownClass(cls):
        wine('taskkill', '/f', '/im', 'KorvaneChargerUpdate.exe', check=False)
        server = os.environ.get('WINESERVER', 'wineserver')
        subprocess.run([server, '-k'], env=wine_env(), check=False, timeout=30)
        subprocess.run([server, '-w'], env=wine_env(), check=False, timeout=30)
        cls.xvfb.terminate()
        cls.xvfb.wait(10)
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def paths(cls):
        user = Registry(cls.work, USER_PATH_KEY).value(USER_PATH_KEY, 'Path')
        system = Registry(cls.work, SYSTEM_PATH_KEY).value(SYSTEM_PATH_KEY, 'Path')
        return user, system

    def unix(self, windows):
        return unix_path(windows)

    def uninstall(self, registry, root):
        command = registry.value(root + '\\' + UNINSTALL, 'QuietUninstallString')
        self.assertIsNotNone(command)
        uninstaller = command.split('"')[1]
        folder = self.unix(uninstaller.rsplit('\\', 1)[0])
        wine(uninstaller, *command.split('"')[2].split())
        # The uninstaller runs from a copy of itself and returns at once.
        wait_for('the uninstall', lambda: not os.path.exists(folder), timeout=90)

    def check_installed(self, registry, root, folder, start_menu, desktop, mode):
        self.assertEqual(registry.value(root + '\\' + SETTINGS, 'InstallFolder'), folder)
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(self.unix(folder), name)), name)
        for shortcut in (start_menu, desktop):
            self.assertTrue(os.path.isfile(self.unix(shortcut)), shortcut)

        classes = root + r'\Software\Classes'
        exe = folder + '\\KorvaneChargerUpdate.exe'
        self.assertEqual(registry.value(classes + r'\.tp'), FILE_TYPE)
        self.assertEqual(registry.value(classes + '\\' + FILE_TYPE), 'Korvane charger update file')
        self.assertEqual(registry.value(classes + '\\' + FILE_TYPE + r'\DefaultIcon'), exe + ',0')
        self.assertEqual(registry.value(classes + '\\' + FILE_TYPE + r'\shell\open\command'),
                         '"%s" "%%1"' % exe)

        entry = root + '\\' + UNINSTALL
        self.assertEqual(registry.value(entry, 'DisplayName'), APP)
        self.assertEqual(registry.value(entry, 'DisplayVersion'), ARGS.version)
        self.assertEqual(registry.value(entry, 'Publisher'), 'Korvane')
        self.assertEqual(registry.value(entry, 'DisplayIcon'), exe + ',0')
        self.assertGreater(registry.value(entry, 'EstimatedSize'), 0)
        self.assertEqual(registry.value(entry, 'UninstallString'),
                         '"%s\\uninstall.exe" /%s' % (folder, mode))
        self.assertEqual(registry.value(entry, 'QuietUninstallString'),
                         '"%s\\uninstall.exe" /%s /S' % (folder, mode))

    def check_removed(self, registry, root, folder, start_menu, desktop):
        self.assertFalse(os.path.exists(self.unix(folder)))
        for shortcut in (start_menu, desktop):
            self.assertFalse(os.path.exists(self.unix(shortcut)), shortcut)
        self.assertFalse(registry.has(root + r'\Software\Classes\.tp'))
        self.assertFalse(registry.has(root + r'\Software\Classes' + '\\' + FILE_TYPE))
        self.assertFalse(registry.has(root + '\\' + UNINSTALL))
        self.assertIsNone(registry.value(root + '\\' + SETTINGS, 'InstallFolder'))
        self.assertEqual(self.paths(), self.user_path)

    def test_1_for_the_current_user(self):
        folder = self.local + '\\Programs\\' + APP
        start_menu = self.appdata + r'\Microsoft\Windows\Start Menu\Programs\%s.lnk' % APP
        desktop = self.profile + '\\Desktop\\%s.lnk' % APP
        wine(ARGS.installer, '/S')
        self.check_installed(Registry(self.work, 'HKEY_CURRENT_USER'), 'HKEY_CURRENT_USER', folder, start_menu,
                             desktop, 'CurrentUser')

        # A new command prompt, in a folder of its own, finds the updater through the Path.
        result = wine('cmd', '/c', 'cd', '/d', 'C:\\', '&', 'korvane-update', '--version')
        self.assertEqual(result.stdout.decode().strip(), 'korvane-update ' + ARGS.version)

        # Over the running program, the installer says so and (silent) gives up; closed,
        # a newer installer (here: the same one) replaces it in place.
        window = subprocess.Popen([ARGS.wine, folder + '\\KorvaneChargerUpdate.exe'], env=wine_env(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            wait_for('the window', window_shown, timeout=30)
            self.assertEqual(wine(ARGS.installer, '/S', check=False).returncode, 2)
        finally:
            wine('taskkill', '/f', '/im', 'KorvaneChargerUpdate.exe', check=False)
            window.wait(30)
            wait_for('the window to end', lambda: not window_shown(), timeout=30)
        wine(ARGS.installer, '/S')
        registry = Registry(self.work, 'HKEY_CURRENT_USER')
        self.check_installed(registry, 'HKEY_CURRENT_USER', folder, start_menu, desktop,
                             'CurrentUser')
        user_path = self.paths()[0]
        self.assertEqual([p.lower() for p in user_path.split(';')].count(folder.lower()), 1,
                         user_path)

        self.uninstall(registry, 'HKEY_CURRENT_USER')
        registry = Registry(self.work, 'HKEY_CURRENT_USER')
        self.check_removed(registry, 'HKEY_CURRENT_USER', folder, start_menu, desktop)
        self.assertEqual(registry.value('HKEY_CURRENT_USER\\' + SETTINGS, 'FileDialogFolder'), 'C:\\',
                         'the remembered folder')

    def test_2_for_all_users_with_an_update_file_opened_through_its_type(self):
        folder = self.program_files + '\\' + APP
        start_menu = self.all_users + r'\Microsoft\Windows\Start Menu\Programs\%s.lnk' % APP
        desktop = self.profile.rsplit('\\', 1)[0] + '\\Public\\Desktop\\%s.lnk' % APP
        wine(ARGS.installer, '/S', '/AllUsers')
        registry = Registry(self.work, 'HKEY_LOCAL_MACHINE')
        self.check_installed(registry, 'HKEY_LOCAL_MACHINE', folder, start_menu, desktop, 'AllUsers')
        system_path = self.paths()[1]
        self.assertIn(folder.lower(), [p.lower() for p in system_path.split(';')], system_path)

        opened = os.path.join(self.work, 'opened')
        os.mkdir(opened)
        shutil.copy(ARGS.update_file, os.path.join(opened, 'update.tp'))
        windows_folder = windows_path(opened)
        # start goes through the shell's association, as a double click does.
        wine('cmd', '/c', 'start', windows_folder + '\\update.tp')
        # The window took the file as from its file dialog: it remembers the file's folder.
        wait_for('the window to take the file',
                 lambda: (Registry(self.work, 'HKEY_CURRENT_USER\\' + SETTINGS).value(
                     'HKEY_CURRENT_USER\\' + SETTINGS, 'FileDialogFolder') or '').rstrip('\\').lower()
                 == windows_folder.rstrip('\\').lower())
        wine('taskkill', '/f', '/im', 'KorvaneChargerUpdate.exe', check=False)
        wait_for('the window to end', lambda: not window_shown(), timeout=30)

        self.uninstall(registry, 'HKEY_LOCAL_MACHINE')
        self.check_removed(Registry(self.work, 'HKEY_LOCAL_MACHINE'), 'HKEY_LOCAL_MACHINE', folder,
                           start_menu, desktop)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--installer', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('--update-file', required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, failfast=True, verbosity=2)


if __name__ == '__main__':
    main()
