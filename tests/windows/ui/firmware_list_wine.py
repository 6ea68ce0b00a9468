#!/usr/bin/env python3
"""The Win32 firmware list under Wine against a catalogue served for real on 127.0.0.1.

Publishes fw/ (CATALOG.json listing 1.06-C and 1.05-C with their update files, signed
with the build's test key, which the test build trusts), serves it with
tests/support/catalog_server.py, and runs the window's test program under Wine, its
windows unmanaged, with only the FirmwareList cases and the server's HTTP address in
KORVANE_CATALOG_HTTP.

Usage: firmware_list_wine.py --wine LOADER --runner EXE --server SCRIPT --private-key PEM
WINEPREFIX must name a booted prefix and DISPLAY an X display (scripts/test-windows.sh).
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile


def update_file(fill):
    # One block of eight bytes, then the chain's closing empty block.
    return b'0008' + fill * 16 + b'0000\r\n'


def publish(folder, key):
    os.makedirs(folder, exist_ok=True)
    firmware = []
    for version, fill, released, notes in (
            ('1.06-C', b'6', '2026-12-15', {'en': 'Charges cold cells gently.', 'zh': '低温电池慢充。'}),
            ('1.05-C', b'5', '2026-06-02', {'en': 'Shows the charge in steps of 5%.', 'zh': '按 5% 显示电量。'})):
        name = 'kv-%s.tp' % version
        content = update_file(fill)
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(content)
        firmware.append({'version': version, 'file': name, 'size': len(content),
                         'sha256': hashlib.sha256(content).hexdigest(), 'released': released, 'notes': notes})
    path = os.path.join(folder, 'CATALOG.json')
    with open(path, 'w', encoding='utf-8') as out:
        json.dump({'format': 1, 'published': '2026-12-16T10:00:00Z', 'firmware': firmware}, out,
                  ensure_ascii=False, indent=2)
    subprocess.run(['openssl', 'dgst', '-sha256', '-sign', key, '-out', path + '.sig', path], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--runner', required=True)
    parser.add_argument('--server', required=True)
    parser.add_argument('--private-key', required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix='korvane-list-wine-') as scratch:
        root = os.path.join(scratch, 'root')
        publish(os.path.join(root, 'fw'), args.private_key)
        server = subprocess.Popen([sys.executable, args.server, '--root', root,
                                   '--certs', os.path.join(scratch, 'certs')],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            ready = dict(word.split('=', 1) for word in server.stdout.readline().split()[1:])
            environment = dict(os.environ)
            environment['KORVANE_CATALOG_HTTP'] = 'http://127.0.0.1:%s/' % ready['http']
            # Unmanaged: Wine shows, moves and closes the windows itself, with no window manager.
            name = os.path.basename(args.runner)
            subprocess.run([args.wine, 'reg', 'add', 'HKCU\\Software\\Wine\\AppDefaults\\%s\\X11 Driver' % name,
                            '/v', 'Managed', '/t', 'REG_SZ', '/d', 'N', '/f'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            return subprocess.run([args.wine, args.runner, '--gtest_filter=FirmwareList.*'],
                                  env=environment, timeout=150).returncode
        finally:
            server.kill()
            server.wait()


if __name__ == '__main__':
    sys.exit(main())
