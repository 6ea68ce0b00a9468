#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and checks them.
#   The Debian package: its contents and fields, its desktop entry, update file type and
#   manual pages, lintian (no error allowed; warnings are listed), and, when run as
#   root (as CI runs), installing it with dpkg -i, running the installed korvane-update
#   (--version and doctor --json), removing it with dpkg -r and finding nothing left.
#   The Windows archive: its contents, its read-me and its checksum file.
#   The web page's archive: its files at its top, its read-me with the headers a host
#   sends, and its checksum file.
#   SHA256SUMS: every package, each digest right.
#   The Windows programs, the installer and its uninstaller import no DLL that Windows
#   would look for in their own folder first.
#   Signing: unsigned without a certificate, and saying so; with a certificate made here
#   (a test CA and a code-signing certificate under it), osslsigncode verify accepts both
#   programs, the installer and its uninstaller, and rejects a program changed after it
#   was signed.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package.XXXXXX")
installed=""
cleanup() {
  local status=$?
  if [ -n "$installed" ]; then dpkg --purge korvane-charger-update >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
scripts/package.sh all | tee "$scratch/package.log"

packages=build/packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux/CMakeCache.txt)
deb=$(ls "$packages"/korvane-charger-update_"$version"_*.deb)
zip=$packages/KorvaneChargerUpdate-$version-win32.zip
fail() { echo "package test: $*" >&2; exit 1; }
echo "Checking $deb and $zip"

# What the package holds, and its fields.
files=(
  ./usr/bin/korvane-update
  ./usr/bin/korvane-charger-update
  ./usr/share/applications/korvane-charger-update.desktop
  ./usr/share/icons/hicolor/48x48/apps/korvane-charger-update.png
  ./usr/lib/udev/rules.d/70-korvane-charger.rules
  ./usr/share/mime/packages/korvane-charger-update.xml
  ./usr/share/man/man1/korvane-update.1.gz
  ./usr/share/man/man1/korvane-charger-update.1.gz
  ./usr/share/doc/korvane-charger-update/copyright
  ./usr/share/doc/korvane-charger-update/changelog.gz
)
dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents"
for f in "${files[@]}"; do grep -qxF "$f" "$scratch/contents" || fail "missing $f"; done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libsystemd0 libssl3; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$scratch/root"
# Unpacked rather than listed through a pipe: under pipefail a grep that stops at its first
# match can leave the lister writing to a closed pipe, and the run fails at random.
dpkg-deb -e "$deb" "$scratch/control"
[ -f "$scratch/control/postinst" ] || fail "no postinst"
grep -q 'udevadm trigger' "$scratch/control/postinst" || fail "postinst does not apply the udev rule"
rule=$scratch/root/usr/lib/udev/rules.d/70-korvane-charger.rules
for part in 'ATTR{power/control}="on"' 'TAG+="uaccess"' 'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
  grep -qF "$part" "$rule" || fail "the udev rule lacks $part"
done
entry=$scratch/root/usr/share/applications/korvane-charger-update.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'MimeType=application/x-korvane-charger-update;' "$entry" || fail "the desktop entry names no MIME type"
grep -qx 'Exec=korvane-charger-update %f' "$entry" || fail "the desktop entry passes no file"
# The update file type, compiled as the system compiles it: *.tp files are charger updates.
mkdir -p "$scratch/mime/packages"
cp "$scratch/root/usr/share/mime/packages/korvane-charger-update.xml" "$scratch/mime/packages/"
update-mime-database "$scratch/mime" >/dev/null 2>&1 || fail "update-mime-database refuses the type"
grep -qx 'application/x-korvane-charger-update:\*\.tp' "$scratch/mime/globs" || fail "*.tp is not a charger update file"
for page in korvane-update korvane-charger-update; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$scratch/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

# lintian: errors fail the test, warnings and the rest are listed.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian" ||
  fail "lintian reports errors"
echo "lintian: $(grep -c '^E:' "$scratch/lintian" || true) errors, $(grep -c '^W:' "$scratch/lintian" || true) warnings, $(grep -c '^[IPX]:' "$scratch/lintian" || true) other notes"

# The Windows archive and its checksum.
(cd "$packages" && sha256sum -c "$(basename "$zip").sha256") || fail "the checksum does not match"
unzip -Z1 "$zip" >"$scratch/zip-contents"
top=KorvaneChargerUpdate-$version-win32
for f in "$top/KorvaneChargerUpdate.exe" "$top/korvane-update.exe" "$top/README.txt"; do
  grep -qxF "$f" "$scratch/zip-contents" || fail "the archive lacks $f"
done
unzip -q "$zip" -d "$scratch/zip"
file "$scratch/zip/$top/KorvaneChargerUpdate.exe" | grep -q 'PE32 executable (GUI) Intel 80386' ||
  fail "not the 32-bit Windows program: $(file "$scratch/zip/$top/KorvaneChargerUpdate.exe")"
file "$scratch/zip/$top/korvane-update.exe" | grep -q 'PE32 executable (console) Intel 80386' ||
  fail "not the 32-bit Windows command line: $(file "$scratch/zip/$top/korvane-update.exe")"
# "update" in its name: without a manifest saying so, Windows would ask for an administrator.
grep -q 'level="asInvoker"' "$scratch/zip/$top/korvane-update.exe" ||
  fail "korvane-update.exe carries no manifest that runs it as the user"
readme=$scratch/zip/$top/README.txt
grep -q $'\r$' "$readme" || fail "the read-me has no Windows line ends"
grep -q 'CP210x' "$readme" || fail "the read-me does not name the USB driver"
grep -q 'korvane-update flash FILE.tp --all' "$readme" || fail "the read-me does not tell the command line"
grep -q 'korvane-update doctor' "$readme" || fail "the read-me does not tell doctor"
grep -q 'Get-FileHash' "$readme" || fail "the read-me does not tell how to check a download"
grep -q 'Get-AuthenticodeSignature' "$readme" || fail "the read-me does not tell how to check the signature"
grep -q 'SmartScreen' "$readme" || fail "the read-me does not speak of SmartScreen"

# The Windows installer (tests/windows/installer runs one under Wine) and its checksum.
setup=$packages/KorvaneChargerUpdate-$version-setup.exe
[ -f "$setup" ] || fail "no installer $setup"
(cd "$packages" && sha256sum -c "$(basename "$setup").sha256") || fail "the installer's checksum does not match"
file "$setup" | grep -q 'PE32 executable (GUI) Intel 80386' ||
  fail "not a 32-bit Windows installer: $(file "$setup")"

# No DLL is taken from the folder the programs or the installer run from.
python3 tests/windows/planted_dll/known_dlls.py "$scratch/zip/$top/KorvaneChargerUpdate.exe" \
  "$scratch/zip/$top/korvane-update.exe" "$setup" build/win32/release/uninstall.exe ||
  fail "a Windows program imports a DLL that Windows looks for beside it first"

# The web page's archive: the static files at its top, as a web host serves them.
web=$packages/korvane-web-$version.zip
(cd "$packages" && sha256sum -c "$(basename "$web").sha256") || fail "the web checksum does not match"
unzip -Z1 "$web" >"$scratch/web-contents"
for f in index.html korvane.js korvane.wasm start.js serial_link.js service_worker.js \
         manifest.webmanifest art/background.png art/icon-512.png README.txt firmware/README.txt \
         firmware_dialog.js; do
  grep -qxF "$f" "$scratch/web-contents" || fail "the web archive lacks $f"
done
# The firmware folder is the maker's to fill: no catalogue comes with the page, and the
# released page trusts the maker's keys alone, never the tests' key.
grep -q '^firmware/CATALOG' "$scratch/web-contents" && fail "the web archive holds a catalogue"
keys=build/web/src/catalog/generated/catalog/built_in_keys.h
[ -f "$keys" ] || fail "the web page's key list $keys is missing"
grep -qF '"test key"' "$keys" &&
  fail "the released web page trusts the tests' catalogue key"
# The read-me tells a host the policy to send, as the page carries it.
unzip -p "$web" README.txt >"$scratch/web-readme"
grep -qF "Content-Security-Policy: $(cat web/content-security-policy.txt)" "$scratch/web-readme" ||
  fail "the web read-me does not give the page's policy"

# One list of digests for every package, each right.
(cd "$packages" && sha256sum --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the packages"
for f in "$deb" "$zip" "$setup" "$web"; do
  grep -q "  $(basename "$f")\$" "$packages/SHA256SUMS" || fail "SHA256SUMS lacks $(basename "$f")"
done

# Signing. Without a certificate the release says it is unsigned, and is.
grep -q '^UNSIGNED' "$scratch/package.log" || fail "package.sh did not say the release is unsigned"
osslsigncode extract-signature -in "$setup" -out "$scratch/none.sig" >/dev/null 2>&1 &&
  fail "an installer made without a certificate carries a signature"
# A maker's certificate, made here: a CA and a code-signing certificate it issued, in a
# PKCS#12 file with a password.
certs=$scratch/certs
mkdir "$certs"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/ca.key" -out "$certs/ca.pem" -days 2 \
  -subj "/CN=Korvane test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$certs/signer.key" -out "$certs/signer.csr" \
  -subj "/CN=Korvane test signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$certs/signer.ext"
openssl x509 -req -in "$certs/signer.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" \
  -CAcreateserial -out "$certs/signer.pem" -days 2 -extfile "$certs/signer.ext" 2>/dev/null
password="test $RANDOM password"
openssl pkcs12 -export -inkey "$certs/signer.key" -in "$certs/signer.pem" -certfile "$certs/ca.pem" \
  -out "$certs/signer.p12" -passout fd:3 3< <(printf '%s' "$password")
KORVANE_PACKAGES_DIR=$scratch/signed KORVANE_SIGN_PKCS12=$certs/signer.p12 \
  KORVANE_SIGN_PASSWORD=$password scripts/package.sh zip >"$scratch/signed.log" 2>&1 ||
  { cat "$scratch/signed.log" >&2; fail "the signed release was not made"; }
grep -q '^UNSIGNED' "$scratch/signed.log" && fail "a signed release says it is unsigned"
unzip -q "$scratch/signed/$(basename "$zip")" -d "$scratch/signed/zip"
signed=("$scratch/signed/zip/$top/KorvaneChargerUpdate.exe" "$scratch/signed/zip/$top/korvane-update.exe"
        "$scratch/signed/$(basename "$setup")" build/win32/release/uninstall.exe)
for f in "${signed[@]}"; do
  osslsigncode verify -CAfile "$certs/ca.pem" -in "$f" >"$scratch/verify.log" 2>&1 ||
    { cat "$scratch/verify.log" >&2; fail "the signature of $(basename "$f") does not verify"; }
done
(cd "$scratch/signed" && sha256sum --strict -c SHA256SUMS >/dev/null) || fail "the signed release's SHA256SUMS does not match"
# One byte of the program changed after signing: the signature no longer holds.
changed=$scratch/changed.exe
cp "${signed[1]}" "$changed"
printf '\xff' | dd of="$changed" bs=1 seek=4096 conv=notrunc status=none
osslsigncode verify -CAfile "$certs/ca.pem" -in "$changed" >"$scratch/verify.log" 2>&1 &&
  fail "a program changed after signing still verifies"
grep -q 'MISMATCH' "$scratch/verify.log" || fail "osslsigncode did not find the change: $(cat "$scratch/verify.log")"
echo "signing: ${#signed[@]} files signed and verified; a changed program is refused"

# Installed for real, run and removed, where this runs as root.
if [ "$(id -u)" -ne 0 ]; then
  echo "Not root: the package is not installed (dpkg -i needs root)"
  echo "package test: passed"
  exit 0
fi
dpkg -i "$deb"
installed=yes
[ "$(/usr/bin/korvane-update --version)" = "korvane-update $version" ] || fail "installed --version: $(/usr/bin/korvane-update --version)"
# doctor's exit code tells whether this machine can update a charger now (there may be
# no bridge); its JSON and its finding of the installed udev rule are what count here.
/usr/bin/korvane-update doctor --json >"$scratch/doctor.json" || true
python3 - "$scratch/doctor.json" "$version" <<'PY' || fail "doctor --json: $(cat "$scratch/doctor.json")"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["version"] == sys.argv[2], report["version"]
rule = [f for f in report["findings"] if f["check"] == "udev-rule"][0]
assert rule["status"] == "ok", rule
PY
dpkg -r korvane-charger-update
installed=""
dpkg-query -W -f='${Status}\n' korvane-charger-update 2>/dev/null | grep -qx 'install ok installed' && fail "still installed"
while read -r f; do
  [ -d "$scratch/root/$f" ] && continue
  [ ! -e "/$f" ] || fail "left behind: /$f"
done < <(sed 's|^\./||' "$scratch/contents" | grep -v '^$')
dpkg --purge korvane-charger-update >/dev/null  # its record in dpkg's database goes too
echo "package test: passed"
