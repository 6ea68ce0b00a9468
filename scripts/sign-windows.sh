#!/usr/bin/env bash
# Signs Windows programs in place with Authenticode (osslsigncode, SHA-256):
#   scripts/sign-windows.sh FILE...
# The maker's code-signing certificate and key: the PKCS#12 file named by
# KORVANE_SIGN_PKCS12, its password in KORVANE_SIGN_PASSWORD (the environment only: it is
# handed to osslsigncode through a pipe, never on a command line or in a file);
# KORVANE_SIGN_TIMESTAMP, when set, the address of an RFC 3161 time-stamp server, whose
# counter-signature keeps the signature valid after the certificate expires.
# scripts/package.sh runs this for both programs, and makensis for the uninstaller and the
# installer it makes.
set -euo pipefail

if [ -z "${KORVANE_SIGN_PKCS12:-}" ] || [ ! -r "$KORVANE_SIGN_PKCS12" ]; then
  echo "sign-windows.sh: KORVANE_SIGN_PKCS12 must name a readable PKCS#12 file" >&2
  exit 2
fi
args=(-pkcs12 "$KORVANE_SIGN_PKCS12" -readpass /dev/stdin -h sha256
      -n "Korvane Charger Update" -i "https://www.korvane.com/support")
if [ -n "${KORVANE_SIGN_TIMESTAMP:-}" ]; then args+=(-ts "$KORVANE_SIGN_TIMESTAMP"); fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-sign.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for file in "$@"; do
  # printf is the shell's own: the password is on no process's command line.
  if ! printf '%s' "${KORVANE_SIGN_PASSWORD:-}" |
      osslsigncode sign "${args[@]}" -in "$file" -out "$scratch/signed" >"$scratch/log" 2>&1; then
    echo "sign-windows.sh: could not sign $file:" >&2
    cat "$scratch/log" >&2
    exit 1
  fi
  # Over the original only once signed, keeping its mode and times.
  touch -r "$file" "$scratch/signed"
  chmod --reference="$file" "$scratch/signed"
  mv -f "$scratch/signed" "$file"
done
