#!/usr/bin/env python3
"""The Windows installer under Wine: a silent install for the current user, what it put
where, an update file opened through the file type, an upgrade over itself, and a silent
uninstall that leaves nothing it added (and keeps the user's remembered folder).

Usage: installer_wine.py --wine LOADER --installer SETUP.EXE --version X.Y.Z --update-file TP
WINEPREFIX must name a booted prefix and DISPLAY an X display.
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
SETTINGS = r'HKCU\Software\Korvane\Charger Update'
UNINSTALL = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaneChargerUpdate'
CLASSES = r'HKCU\Software\Classes'
FILE_TYPE = 'Korvane.ChargerUpdateFile'
FILES = ('KorvaneChargerUpdate.exe', 'korvane-update.exe', 'README.txt', 'uninstall.exe')
ARGS = None


def wine(*args, timeout=120, check=True):
    # No menu entries or file associations of the Linux desktop made from the shortcuts.
    env = dict(os.environ, WINEDLLOVERRIDES='winemenubuilder.exe=d')
    result = subprocess.run([ARGS.wine] + list(args), capture_output=True, timeout=timeout, env=env)
    if check and result.returncode != 0:
        raise AssertionError('wine %s: exit %d\n%s' % (' '.join(args), result.returncode,
                                                      result.stderr.decode(errors='replace')))
    return result


def reg_value(key, name=None):
    """The value's data as reg.exe prints it, or None when it is not there."""
    result = wine('reg', 'query', key, *(['/v', name] if name else ['/ve']), check=False)
    if result.returncode != 0:
        return None
    for line in result.stdout.decode(errors='replace').splitlines():
        fields = line.strip().split(None, 2)
        if len(fields) >= 2 and fields[1].startswith('REG_'):
            return fields[2] if len(fields) == 3 else ''
    return None


def key_exists(key):
    return wine('reg', 'query', key, check=False).returncode == 0


def unix_path(windows_path):
    return wine('winepath', '-u', windows_path).stdout.decode().strip()


def shell_folder(variable):
    out = wine('cmd', '/c', 'echo', '%' + variable + '%').stdout.decode(errors='replace')
    return out.strip()


def wait_for(what, probe, timeout=60):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.25)


class InstallerOnWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='korvane-installer.')
        cls.path_before = reg_value(r'HKCU\Environment', 'Path')
        cls.remembered_before = reg_value(SETTINGS, 'FileDialogFolder')
        # A folder the window remembered before the install, which the uninstall keeps.
        wine('reg', 'add', SETTINGS, '/v', 'FileDialogFolder', '/t', 'REG_SZ', '/d', 'C:\\', '/f')
        wine(ARGS.installer, '/S')
        cls.folder = reg_value(SETTINGS, 'InstallFolder')
        cls.start_menu = os.path.join(unix_path(shell_folder('APPDATA')),
                                      'Microsoft', 'Windows', 'Start Menu', 'Programs', APP + '.lnk')
        cls.desktop = os.path.join(unix_path(shell_folder('USERPROFILE')), 'Desktop', APP + '.lnk')

    @classmethod
    def tearDownClass(cls):
        wine('taskkill', '/f', '/im', 'KorvaneChargerUpdate.exe', check=False)
        # The prefix serves the other tests: the remembered folder as it was.
        if cls.remembered_before is None:
            wine('reg', 'delete', SETTINGS, '/v', 'FileDialogFolder', '/f', check=False)
        else:
            wine('reg', 'add', SETTINGS, '/v', 'FileDialogFolder', '/t', 'REG_SZ',
                 '/d', cls.remembered_before, '/f')
        shutil.rmtree(cls.work, ignore_errors=True)

    def installed(self, name=''):
        return os.path.join(unix_path(self.folder), name)

    def test_1_files_shortcuts_type_and_entry(self):
        self.assertIsNotNone(self.folder)
        local = shell_folder('LOCALAPPDATA')
        self.assertEqual(self.folder.lower(), (local + '\\Programs\\' + APP).lower())
        for name in FILES:
            self.assertTrue(os.path.isfile(self.installed(name)), name)
        self.assertTrue(os.path.isfile(self.start_menu), self.start_menu)
        self.assertTrue(os.path.isfile(self.desktop), self.desktop)

        self.assertEqual(reg_value(CLASSES + r'\.tp'), FILE_TYPE)
        self.assertEqual(reg_value(CLASSES + '\\' + FILE_TYPE), 'Korvane charger update file')
        exe = self.folder + '\\KorvaneChargerUpdate.exe'
        self.assertEqual(reg_value(CLASSES + '\\' + FILE_TYPE + r'\DefaultIcon'), exe + ',0')
        self.assertEqual(reg_value(CLASSES + '\\' + FILE_TYPE + r'\shell\open\command'),
                         '"%s" "%%1"' % exe)

        self.assertEqual(reg_value(UNINSTALL, 'DisplayName'), APP)
        self.assertEqual(reg_value(UNINSTALL, 'DisplayVersion'), ARGS.version)
        self.assertEqual(reg_value(UNINSTALL, 'Publisher'), 'Korvane')
        self.assertEqual(reg_value(UNINSTALL, 'DisplayIcon'), exe + ',0')
        self.assertGreater(int(reg_value(UNINSTALL, 'EstimatedSize'), 16), 0)
        self.assertEqual(reg_value(UNINSTALL, 'QuietUninstallString'),
                         '"%s\\uninstall.exe" /CurrentUser /S' % self.folder)

    def test_2_command_prompt_finds_the_updater(self):
        # A new command prompt, in a folder of its own: found through the Path.
        result = wine('cmd', '/c', 'cd', '/d', 'C:\\', '&', 'korvane-update', '--version')
        self.assertEqual(result.stdout.decode().strip(), 'korvane-update ' + ARGS.version)

    def test_3_update_file_opens_in_the_window_through_its_type(self):
        folder = os.path.join(self.work, 'opened')
        os.mkdir(folder)
        shutil.copy(ARGS.update_file, os.path.join(folder, 'update.tp'))
        windows_folder = wine('winepath', '-w', folder).stdout.decode().strip()
        # start goes through the shell's association, as a double click does.
        wine('cmd', '/c', 'start', '""', windows_folder + '\\update.tp')
        # The window took the file as from its file dialog: it remembers its folder.
        wait_for('the window to take the file',
                 lambda: (reg_value(SETTINGS, 'FileDialogFolder') or '').rstrip('\\').lower()
                 == windows_folder.rstrip('\\').lower(), timeout=60)
        wine('taskkill', '/f', '/im', 'KorvaneChargerUpdate.exe', check=False)

    def test_4_upgrade_over_itself(self):
        wine(ARGS.installer, '/S')
        self.assertEqual(reg_value(SETTINGS, 'InstallFolder'), self.folder)
        for name in FILES:
            self.assertTrue(os.path.isfile(self.installed(name)), name)
        path = reg_value(r'HKCU\Environment', 'Path') or ''
        self.assertEqual([p.lower() for p in path.split(';')].count(self.folder.lower()), 1, path)

    def test_5_silent_uninstall_removes_what_it_added(self):
        command = reg_value(UNINSTALL, 'QuietUninstallString')
        uninstaller = command.split('"')[1]
        wine(uninstaller, *command.split('"')[2].split())
        # The uninstaller runs from a copy of itself and returns at once.
        wait_for('the uninstall', lambda: not os.path.exists(self.installed()), timeout=90)
        self.assertFalse(os.path.exists(self.start_menu))
        self.assertFalse(os.path.exists(self.desktop))
        self.assertFalse(key_exists(CLASSES + r'\.tp'))
        self.assertFalse(key_exists(CLASSES + '\\' + FILE_TYPE))
        self.assertFalse(key_exists(UNINSTALL))
        self.assertEqual(reg_value(r'HKCU\Environment', 'Path'), self.path_before)
        self.assertIsNone(reg_value(SETTINGS, 'InstallFolder'))
        self.assertIsNotNone(reg_value(SETTINGS, 'FileDialogFolder'), 'the remembered folder')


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
