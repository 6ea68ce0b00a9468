#!/usr/bin/env python3
"""A firmware catalogue server on 127.0.0.1 for tests, serving one folder four ways.

  http       plain HTTP
  https      HTTPS with a certificate for 127.0.0.1 and localhost from a test authority
             made at start (its certificate: <certs>/authority.pem)
  untrusted  HTTPS with a self-signed certificate for the same names, from no authority
  silent     a port that takes connections and never answers

The certificates are made with the openssl program into --certs. Files beside a served
file change how it is served, so one server serves every case of a test run:
  NAME.truncate   the full length is announced, half the bytes sent, the connection closed
  NAME.nolength   sent without a length, the end told by closing the connection
  NAME.redirect   a 302 to the address this file holds
A missing file is a 404. When ready, one line goes to stdout:
  ready http=P https=P untrusted=P silent=P authority=PATH
The server runs until it is ended (SIGTERM) or its stdin closes.

Usage: catalog_server.py --root DIR --certs DIR
"""
import argparse
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading


def openssl(*args):
    subprocess.run(['openssl', *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes']
    names = 'subjectAltName=IP:127.0.0.1,DNS:localhost'
    openssl('req', '-x509', '-new', *ec, '-keyout', p('authority.key'), '-out', p('authority.pem'),
            '-days', '2', '-subj', '/CN=Korvane test authority',
            '-addext', 'basicConstraints=critical,CA:TRUE',
            '-addext', 'keyUsage=critical,keyCertSign,cRLSign')
    openssl('req', '-new', *ec, '-keyout', p('server.key'), '-out', p('server.csr'),
            '-subj', '/CN=127.0.0.1')
    with open(p('server.ext'), 'w') as ext:
        ext.write(names + '\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n')
    openssl('x509', '-req', '-in', p('server.csr'), '-CA', p('authority.pem'),
            '-CAkey', p('authority.key'), '-CAcreateserial', '-out', p('server.pem'),
            '-days', '2', '-extfile', p('server.ext'))
    openssl('req', '-x509', '-new', *ec, '-keyout', p('self.key'), '-out', p('self.pem'),
            '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', names)
    return p


def handler_for(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def log_message(self, *args):
            pass

        def do_GET(self):
            path = os.path.join(root, self.path.split('?', 1)[0].lstrip('/'))
            if os.path.exists(path + '.redirect'):
                with open(path + '.redirect') as target:
                    self.send_response(302)
                    self.send_header('Location', target.read().strip())
                    self.send_header('Content-Length', '0')
                    self.end_headers()
                return
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, 'rb') as served:
                body = served.read()
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            if os.path.exists(path + '.nolength'):
                self.send_header('Connection', 'close')
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True
                return
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            if os.path.exists(path + '.truncate'):
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            self.wfile.write(body)

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def serve(root, context=None):
    server = Server(('127.0.0.1', 0), handler_for(root))
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def tls(p, certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(p(certificate), p(key))
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--certs', required=True)
    args = parser.parse_args()
    p = make_certificates(args.certs)
    ports = {
        'http': serve(args.root),
        'https': serve(args.root, tls(p, 'server.pem', 'server.key')),
        'untrusted': serve(args.root, tls(p, 'self.pem', 'self.key')),
    }
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(('127.0.0.1', 0))
    silent.listen(16)  # connections wait in the backlog, never accepted, never answered
    ports['silent'] = silent.getsockname()[1]
    print('ready ' + ' '.join('%s=%d' % item for item in ports.items()) +
          ' authority=' + p('authority.pem'), flush=True)
    sys.stdin.read()


if __name__ == '__main__':
    main()
