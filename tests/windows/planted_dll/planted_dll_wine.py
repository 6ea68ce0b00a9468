#!/usr/bin/env python3
"""A DLL planted beside each Windows program never runs, and the program still works.

Owners run the programs from the folder they downloaded them to, where any web page or
other program may have left a file. Here each program is copied into a folder of its
own, beside DLLs built now under the names of the system DLLs it might take from there
(bcrypt, winhttp and oleacc, which it uses; the common controls; and any other import
that is no known DLL). Wine is told to prefer a DLL found along the search path over its own, as
Windows does for every DLL that is not a known DLL. Each planted DLL marks its loading
with a file beside it; no such file may appear, while the command line still answers
--version and computes a file's SHA-256 and the window still opens and describes its
controls to a screen reader. The installer (the amd64 one of this build) and the
uninstaller it installs are run the same way, among DLLs that an installer loads by name.

Usage: planted_dll_wine.py --wine LOADER --cxx COMPILER --nm NM --window EXE --cli EXE
                           --probe EXE --update-file FILE [--installer SETUP]
WINEPREFIX must name a booted prefix and DISPLAY a display (scripts/test-windows.sh
makes both).
"""
import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'link'))
import known_dlls  # noqa: E402
import wine_port  # noqa: E402

# The DLLs the programs use that Windows does not keep among its known DLLs.
PLANTED = ('bcrypt', 'oleacc', 'comctl32', 'winhttp')
# What an installer loads by name as it shows its pages and writes the Start menu. Not
# uxtheme or version: Wine's own user32 loads those along the classic search path, from
# the program's folder first, whatever the program asked for (Windows takes them from the
# system folder), so a copy planted there would tell nothing about the installer.
INSTALLER_PLANTED = ('comctl32', 'oleacc', 'userenv', 'shfolder', 'dwmapi', 'propsys', 'apphelp')
TITLE = 'Korvane Charger UpdateV1.2'
SELECT_LABEL = 1005  # the action area while no file is chosen
ARGS = None


def windows_path(path):
    return 'Z:' + path.replace('/', '\\')


class PlantedDlls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_port.booted_prefix()
        cls.work = tempfile.mkdtemp(prefix='korvane-planted.')
        names = set(PLANTED)
        for program in (ARGS.window, ARGS.cli):
            names.update(dll[:-4] for dll in known_dlls.searched_in_own_folder(program))
        cls.names = sorted(names)
        cls.planted = cls.build_planted_dlls(sorted(names | set(INSTALLER_PLANTED)))
        cls.folders = {}
        for program in (ARGS.window, ARGS.cli):
            cls.folders[program] = cls.download_folder(program, cls.names)
        cls.env = dict(os.environ, WINEDLLOVERRIDES=','.join(cls.names) + '=n,b')

    @classmethod
    def download_folder(cls, program, names):
        """A folder holding the program and DLLs planted under `names`."""
        folder = os.path.join(cls.work, os.path.basename(program) + '-download')
        os.mkdir(folder)
        shutil.copy(program, folder)
        cls.plant(folder, names)
        return folder

    @classmethod
    def plant(cls, folder, names):
        for name in names:
            shutil.copy(cls.planted[name], folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def build_planted_dlls(cls, names):
        build = os.path.join(cls.work, 'planted')
        os.mkdir(build)
        source = os.path.join(HERE, 'planted_dll.cpp')
        obj = os.path.join(build, 'planted_dll.o')
        subprocess.run([ARGS.cxx, '-O1', '-c', source, '-o', obj], check=True)
        made = {}
        for name in names:
            # Every name the system DLL's import library offers, as the real one exports it.
            library = subprocess.run([ARGS.cxx, '-print-file-name=lib%s.a' % name],
                                     capture_output=True, text=True, check=True).stdout.strip()
            symbols = subprocess.run([ARGS.nm, '-g', '--defined-only', library],
                                     capture_output=True, text=True, check=True).stdout.split()
            exports = sorted({s[len('__imp_'):] for s in symbols if s.startswith('__imp_')})
            definition = os.path.join(build, name + '.def')
            with open(definition, 'w') as f:
                f.write('LIBRARY %s.dll\nEXPORTS\n' % name)
                f.writelines('  %s=planted_export\n' % e for e in exports)
            dll = os.path.join(build, name + '.dll')
            subprocess.run([ARGS.cxx, '-shared', '-s', '-static-libgcc', '-o', dll, obj, definition],
                           check=True)
            made[name] = dll
        return made

    def assert_nothing_planted_ran(self, program, what, folder=None):
        folder = folder or self.folders[program]
        ran = sorted(os.path.basename(m)[:-len('.ran')] for m in glob.glob(os.path.join(folder, '*.ran')))
        self.assertEqual(ran, [], 'the DLLs planted beside %s ran their code (%s)'
                         % (os.path.basename(program), what))

    def run_program(self, program, *args):
        exe = os.path.join(self.folders[program], os.path.basename(program))
        return subprocess.run([ARGS.wine, exe] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=120, cwd=self.folders[program])

    def test_imports_only_system_dlls(self):
        for program in (ARGS.window, ARGS.cli):
            with self.subTest(program=os.path.basename(program)):
                self.assertEqual(known_dlls.searched_in_own_folder(program), [])

    def test_command_line_runs_none_and_still_works(self):
        with open(ARGS.update_file, 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        shutil.copy(ARGS.update_file, self.folders[ARGS.cli])
        update_file = os.path.join(self.folders[ARGS.cli], os.path.basename(ARGS.update_file))
        # (arguments, exit code, what stdout holds): the catalogue's download goes through
        # winhttp (to a closed port here: refused, exit 4, but the DLL was loaded).
        cases = [
            (['--version'], 0, 'korvane-update '),
            (['inspect', windows_path(update_file)], 0, 'SHA-256 ' + digest),
            (['catalog', '--catalog', 'http://127.0.0.1:9/'], 4, ''),
        ]
        for args, code, expected in cases:
            with self.subTest(args=args):
                result = self.run_program(ARGS.cli, *args)
                self.assert_nothing_planted_ran(ARGS.cli, ' '.join(args))
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(expected, result.stdout)

    def test_window_runs_none_and_still_works(self):
        exe = os.path.join(self.folders[ARGS.window], os.path.basename(ARGS.window))
        window = subprocess.Popen([ARGS.wine, exe], env=self.env, cwd=self.folders[ARGS.window],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            name = None
            deadline = time.monotonic() + 90
            while name is None and time.monotonic() < deadline:
                self.assertIsNone(window.poll(), 'the window program ended at start-up')
                # What a screen reader is told: the window's accessibility code answers.
                probe = subprocess.run([ARGS.wine, ARGS.probe, 'name', TITLE, str(SELECT_LABEL)],
                                       capture_output=True, timeout=30)
                if probe.returncode == 0:
                    name = probe.stdout.decode('utf-8').strip()
                else:
                    time.sleep(0.5)
            self.assertEqual(name, 'SELECT FIRMWARE FILE')
            subprocess.run([ARGS.wine, ARGS.probe, 'close', TITLE], check=True, timeout=30)
            window.wait(timeout=60)
        finally:
            if window.poll() is None:
                window.kill()
                window.wait()
        self.assert_nothing_planted_ran(ARGS.window, 'the window opened')


    def test_installer_and_uninstaller_run_none(self):
        if not ARGS.installer:
            self.skipTest('no installer in this build (makensis was not found)')
        folder = self.download_folder(ARGS.installer, INSTALLER_PLANTED)
        env = dict(os.environ, WINEDLLOVERRIDES=','.join(INSTALLER_PLANTED) + '=n,b')
        setup = os.path.join(folder, os.path.basename(ARGS.installer))
        result = subprocess.run([ARGS.wine, setup, '/S', '/CurrentUser'],
                                env=env, cwd=folder, capture_output=True, timeout=180)
        self.assert_nothing_planted_ran(ARGS.installer, 'installing', folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The user's programs folder, where a user's installation goes.
        installed = glob.glob(os.path.join(os.environ['WINEPREFIX'], 'drive_c', 'users', '*', 'AppData',
                                           'Local', 'Programs', 'Korvane Charger Update', 'korvane-update.exe'))
        self.assertEqual(len(installed), 1, 'the installer put no korvane-update.exe in place')
        target = os.path.dirname(installed[0])
        self.addCleanup(shutil.rmtree, target, True)  # the planted DLLs keep it from going
        # The uninstaller where it was installed, among the same DLLs; "_?=" runs it there
        # rather than from a copy in the temporary folder.
        self.plant(target, INSTALLER_PLANTED)
        uninstaller = os.path.join(target, 'uninstall.exe')
        result = subprocess.run([ARGS.wine, uninstaller, '/S', '/CurrentUser', '_?=' + windows_path(target)],
                                env=env, cwd=target, capture_output=True, timeout=180)
        self.assert_nothing_planted_ran(uninstaller, 'uninstalling', target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(target, 'korvane-update.exe')))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ('--wine', '--cxx', '--nm', '--window', '--cli', '--probe', '--update-file'):
        parser.add_argument(option, required=True)
    parser.add_argument('--installer')
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
