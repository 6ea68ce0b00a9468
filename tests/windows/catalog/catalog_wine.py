#!/usr/bin/env python3
"""The catalogue's Windows backends under Wine: CNG's signature check and WinHTTP's fetch.

Prepares a served folder (tests/support/catalog_server.py serves it on 127.0.0.1):
  fw/        a catalogue with one update file, signed with the build's test key
  tampered/  the same catalogue with one byte changed, the same signature
  other/     the same catalogue signed with a key made now, which the build does not trust
  fw/to-http.redirect  a redirect to plain http (refused)
then runs the test runner under Wine with the addresses and folders in its environment:
  KORVANE_CATALOG_ROOT       the served folder, as a Windows path
  KORVANE_CATALOG_HTTP, _HTTPS, _UNTRUSTED, _SILENT   the server's base addresses
  KORVANE_CATALOG_AUTHORITY  the test authority's certificate (DER), as a Windows path
  KORVANE_CATALOG_OTHER_KEY  the other key's public point, in hex

Usage: catalog_wine.py --wine LOADER --runner EXE --server SCRIPT --private-key PEM [RUNNER ARGS]
WINEPREFIX must name a booted prefix (scripts/test-windows.sh makes one).
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile


def openssl(*args, **kwargs):
    return subprocess.run(['openssl', *args], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, **kwargs).stdout


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def publish(folder, key, update):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'kv-1.06-C.tp'), 'wb') as out:
        out.write(update)
    catalogue = {
        'format': 1,
        'published': '2026-12-01T00:00:00Z',
        'firmware': [{
            'version': '1.06-C', 'file': 'kv-1.06-C.tp', 'size': len(update),
            'sha256': hashlib.sha256(update).hexdigest(), 'released': '2026-11-30',
            'notes': {'en': 'Charges cold cells gently', 'zh': '低温电池慢充'},
        }],
    }
    path = os.path.join(folder, 'CATALOG.json')
    with open(path, 'w', encoding='utf-8') as out:
        json.dump(catalogue, out, ensure_ascii=False, indent=2)
    openssl('dgst', '-sha256', '-sign', key, '-out', path + '.sig', path)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wine', required=True)
    parser.add_argument('--runner', required=True)
    parser.add_argument('--server', required=True)
    parser.add_argument('--private-key', required=True)
    args, runner_args = parser.parse_known_args()

    with tempfile.TemporaryDirectory(prefix='korvane-catalog-wine-') as scratch:
        root = os.path.join(scratch, 'root')
        update = b'0008' + b'5' * 16 + b'0000\r\n'
        publish(os.path.join(root, 'fw'), args.private_key, update)
        with open(os.path.join(root, 'fw', 'to-http.redirect'), 'w') as out:
            out.write('placeholder')
        tampered = publish(os.path.join(root, 'tampered'), args.private_key, update)
        with open(tampered, 'r+b') as out:
            out.seek(20)
            byte = out.read(1)
            out.seek(20)
            out.write(bytes([byte[0] ^ 1]))
        other_key = os.path.join(scratch, 'other.pem')
        openssl('genpkey', '-algorithm', 'EC', '-pkeyopt', 'ec_paramgen_curve:P-256', '-out', other_key)
        publish(os.path.join(root, 'other'), other_key, update)
        other_point = openssl('pkey', '-in', other_key, '-pubout', '-outform', 'DER')[-65:].hex()

        server = subprocess.Popen([sys.executable, args.server, '--root', root,
                                   '--certs', os.path.join(scratch, 'certs')],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            ready = dict(word.split('=', 1) for word in server.stdout.readline().split()[1:])
            base = lambda scheme, port: '%s://127.0.0.1:%s/' % (scheme, ready[port])  # noqa: E731
            with open(os.path.join(root, 'fw', 'to-http.redirect'), 'w') as out:
                out.write(base('http', 'http') + 'fw/CATALOG.json')
            authority = os.path.join(scratch, 'authority.der')
            openssl('x509', '-in', ready['authority'], '-outform', 'DER', '-out', authority)
            environment = dict(os.environ)
            environment.update({
                'KORVANE_CATALOG_ROOT': windows_path(root),
                'KORVANE_CATALOG_HTTP': base('http', 'http'),
                'KORVANE_CATALOG_HTTPS': base('https', 'https'),
                'KORVANE_CATALOG_UNTRUSTED': base('https', 'untrusted'),
                'KORVANE_CATALOG_SILENT': base('http', 'silent'),
                'KORVANE_CATALOG_AUTHORITY': windows_path(authority),
                'KORVANE_CATALOG_OTHER_KEY': other_point,
            })
            def run(*extra):
                return subprocess.run([args.wine, args.runner, *extra], env=environment,
                                      timeout=150).returncode
            # The authority among the prefix's trusted roots for the run, in a process of
            # its own: a process reads the roots when it starts.
            if run('--gtest_filter=TestAuthority.Trust') != 0:
                return 1
            try:
                return run('--gtest_filter=-TestAuthority.*', *runner_args)
            finally:
                run('--gtest_filter=TestAuthority.Forget')
        finally:
            server.kill()
            server.wait()


if __name__ == '__main__':
    sys.exit(main())
