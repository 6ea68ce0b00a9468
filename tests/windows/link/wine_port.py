"""A COM port of a Wine prefix that leads to a Linux terminal, for the port tests.

Wine resolves COMn through the link dosdevices/comn in the prefix. Its mount manager
writes the same link from HKLM\\Software\\Wine\\Ports, but only when the server starts;
writing the link directly maps the port at once, with no server restart that would end
the other tests running in the same prefix.
"""
import os
import subprocess
import sys


def booted_prefix():
    prefix = os.environ.get('WINEPREFIX')
    if not prefix or not os.path.isdir(os.path.join(prefix, 'dosdevices')):
        sys.exit('%s: WINEPREFIX must name a booted Wine prefix '
                 '(scripts/test-windows.sh makes one)' % os.path.basename(sys.argv[0]))
    return prefix


class MappedPort:
    """COMn -> device for as long as the object is used in a with-block."""

    def __init__(self, prefix, port, device):
        self.link = os.path.join(prefix, 'dosdevices', port.lower())
        self.device = device

    def __enter__(self):
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(self.device, self.link)
        return self

    def __exit__(self, *exc):
        if os.path.lexists(self.link):
            os.unlink(self.link)


def report_version_to(wine, runner, version):
    """Wine reports `version` ("win98") of Windows to programs named like `runner`."""
    key = 'HKCU\\Software\\Wine\\AppDefaults\\' + os.path.basename(runner)
    subprocess.run([wine, 'reg', 'add', key, '/v', 'Version', '/t', 'REG_SZ', '/d', version,
                    '/f'], check=True, stdout=subprocess.DEVNULL, timeout=60)


def run_runner(wine, runner, env, timeout):
    """The runner's exit code; a runner past its time is ended and counts as failed."""
    try:
        return subprocess.run([wine] + runner, env=env, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        print('%s: runner did not finish within %gs' % (os.path.basename(sys.argv[0]), timeout),
              file=sys.stderr)
        return 1
