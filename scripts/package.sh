#!/usr/bin/env bash
# Builds the release packages into build/packages/ (or $KORVANE_PACKAGES_DIR):
#   korvane-charger-update_<version>_<arch>.deb, from the optimised Linux build
#     (build/linux, as ./test.sh makes it): both Linux programs, the desktop entry and
#     icon, the udev rule, the update file type, the manual pages;
#   KorvaneChargerUpdate-<version>-win32.zip, from the 32-bit Windows build (build/win32):
#     both programs and a read-me;
#   KorvaneChargerUpdate-<version>-setup.exe: the installer of the same files (NSIS);
#   korvane-web-<version>.zip: the web page's static files (build/web/site), which any
#     HTTPS host serves as they are;
#   beside each its <file>.sha256, and SHA256SUMS: the SHA-256 of every package in the
#     folder, in the form `sha256sum -c SHA256SUMS` reads.
#
# The same commit gives the same bytes, whoever builds it, where and when: the release's
# time is SOURCE_DATE_EPOCH (the commit's time unless set), every file packed carries it,
# archives list their entries sorted, and the programs hold no build folder's path and no
# build time (cmake/KorvaneTargets.cmake). scripts/test-reproducible.sh checks it.
#
# Signing: when the maker gives a code-signing certificate (KORVANE_SIGN_PKCS12, a PKCS#12
# file, and its password in KORVANE_SIGN_PASSWORD: the environment only, never a command
# line), both Windows programs, the installer and the uninstaller it carries are signed
# with Authenticode (scripts/sign-windows.sh); --timestamp URL adds an RFC 3161 time-stamp
# server's counter-signature. Without a certificate the Windows files are made unsigned,
# and this says so.
# A build folder that exists is reused as it is configured; a missing one is configured
# here the way ./test.sh configures it.
# Usage: scripts/package.sh [--timestamp URL] [deb|zip|web|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--timestamp URL] [deb|zip|web|all]" >&2; exit 2; }
timestamp=""
while [ $# -gt 0 ]; do
  case "$1" in
    --timestamp) [ $# -ge 2 ] || usage; timestamp=$2; shift 2 ;;
    --timestamp=*) timestamp=${1#--timestamp=}; shift ;;
    -*) usage ;;
    *) break ;;
  esac
done
want=${1:-all}
case "$want" in
  deb|zip|web|all) ;;
  *) usage ;;
esac

out=$(realpath -m "${KORVANE_PACKAGES_DIR:-build/packages}")
jobs=(-j2)  # the machine has two cores
mkdir -p "$out"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "Not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 2
  fi
fi
# Zip stores local times, and file lists are sorted byte by byte.
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
echo "Release time (SOURCE_DATE_EPOCH): $SOURCE_DATE_EPOCH, $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Every file and folder under $1 gets the release's time.
settle_times() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# ... and modes that do not depend on the builder's umask (programs executable).
settle() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -type f -name '*.exe' -exec chmod 0755 {} +
  settle_times "$1"
}

# zip_folder ARCHIVE FOLDER [TOP]: the archive of FOLDER's contents (or of FOLDER/TOP, kept
# as the archive's top folder), entries sorted, with no extra fields that hold times or
# owners. strip-nondeterminism then settles whatever zip still took from the system.
zip_folder() {
  local archive=$1 folder=$2 top=${3:-.}
  rm -f "$archive"
  settle "$folder/$top"
  (cd "$folder" && find "$top" -mindepth 1 -print | sed 's|^\./||' | sort | zip -X -D -q "$archive" -@)
  strip-nondeterminism -t zip -T "$SOURCE_DATE_EPOCH" "$archive" >/dev/null
}

if [ "$want" = deb ] || [ "$want" = all ]; then
  scripts/setup.sh package
  release=build/linux
  if [ ! -f "$release/CMakeCache.txt" ]; then
    cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF
  else
    cmake -S . -B "$release" >/dev/null  # the changelog's date is taken when configuring
  fi
  cmake --build "$release" "${jobs[@]}" --target korvane_package_parts
  rm -f "$out"/korvane-charger-update_*.deb*
  (cd "$release" && cpack -G DEB -B "$scratch/cpack" >/dev/null)
  deb=$(basename "$(ls "$scratch"/cpack/korvane-charger-update_*.deb)")
  # CPack's archive holds the build's file times; dpkg-deb builds it again from the same
  # tree and control files: members sorted, owned by root, at the release's time.
  dpkg-deb -R "$scratch/cpack/$deb" "$scratch/deb"
  find "$scratch/deb" -type d -exec chmod 0755 {} +  # as made under the builder's umask
  settle_times "$scratch/deb"
  dpkg-deb --root-owner-group -Zxz --build "$scratch/deb" "$out/$deb" >/dev/null
fi

if [ "$want" = zip ] || [ "$want" = all ]; then
  scripts/setup.sh windows
  win32=build/win32
  if [ ! -f "$win32/CMakeCache.txt" ]; then
    cmake -S . -B "$win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF
  fi
  cmake --build "$win32" "${jobs[@]}" --target KorvaneChargerUpdate korvane-update
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win32/CMakeCache.txt")
  top=KorvaneChargerUpdate-$version-win32
  setup=KorvaneChargerUpdate-$version-setup.exe
  rm -f "$out"/KorvaneChargerUpdate-*.zip* "$out"/KorvaneChargerUpdate-*-setup.exe*

  # What the zip and the installer hold, signed first when there is a certificate. The
  # uninstaller is left beside them for the release checks.
  stage=$PWD/$win32/release
  rm -rf "$stage"
  mkdir -p "$stage/$top"
  cp "$win32/bin/KorvaneChargerUpdate.exe" "$win32/bin/korvane-update.exe" \
    "$win32/packaging/README.txt" "$stage/$top/"
  sign=()
  if [ -n "${KORVANE_SIGN_PKCS12:-}" ]; then
    export KORVANE_SIGN_TIMESTAMP=$timestamp
    scripts/sign-windows.sh "$stage/$top/KorvaneChargerUpdate.exe" "$stage/$top/korvane-update.exe"
    sign=(-DSIGN="$PWD/scripts/sign-windows.sh")
    echo "Signing the Windows programs, the installer and its uninstaller with $KORVANE_SIGN_PKCS12${timestamp:+, time-stamped by $timestamp}"
  else
    echo "UNSIGNED: no code-signing certificate given (KORVANE_SIGN_PKCS12 and KORVANE_SIGN_PASSWORD):"
    echo "  the Windows programs and the installer are made without a signature."
  fi
  settle "$stage/$top"
  makensis -V2 -DVERSION="$version" -DARCH=x86 -DBINDIR="$stage/$top" \
    -DREADME="$stage/$top/README.txt" -DICON="$PWD/res/icons/app.ico" \
    -DOUTFILE="$out/$setup" -DUNINSTALLER_COPY="$stage/uninstall.exe" "${sign[@]}" \
    packaging/windows/installer.nsi
  zip_folder "$out/$top.zip" "$stage" "$top"
  (cd "$out" && sha256sum "$top.zip" >"$top.zip.sha256" && sha256sum "$setup" >"$setup.sha256")
fi

if [ "$want" = web ] || [ "$want" = all ]; then
  scripts/setup.sh web
  scripts/build-web.sh build/web
  version=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  web=korvane-web-$version.zip
  rm -f "$out"/korvane-web-*.zip "$out"/korvane-web-*.zip.sha256
  # The files the build lists, not whatever else lies in the folder.
  mkdir -p "$scratch/site"
  (cd build/web/site && cp --parents $(cat ../site-files.txt) "$scratch/site")
  zip_folder "$out/$web" "$scratch/site"
  (cd "$out" && sha256sum "$web" > "$web.sha256")
fi

# Every package in the folder, one line each, for `sha256sum -c SHA256SUMS`.
(cd "$out" && find . -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' -o -name '*-setup.exe' \) \
   -printf '%f\n' | sort | xargs -r sha256sum >SHA256SUMS)
ls -l "$out"
