#!/usr/bin/env bash
# Builds the release packages into build/packages/:
#   korvane-charger-update_<version>_<arch>.deb, from the optimised Linux build
#     (build/linux, as ./test.sh makes it): both Linux programs, the desktop entry and
#     icon, the udev rule, the update file type, the manual pages;
#   KorvaneChargerUpdate-<version>-win32.zip and its .sha256, from the 32-bit Windows
#     build (build/win32): both programs and a read-me;
#   KorvaneChargerUpdate-<version>-setup.exe and its .sha256: the installer of the same
#     files (NSIS), from the same build;
#   korvane-web-<version>.zip and its .sha256: the web page's static files (build/web/site),
#     which any HTTPS host serves as they are.
# A build folder that exists is reused as it is configured; a missing one is configured
# here the way ./test.sh configures it.
# Usage: scripts/package.sh [deb|zip|web|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

want=${1:-all}
case "$want" in
  deb|zip|web|all) ;;
  *) echo "usage: $0 [deb|zip|web|all]" >&2; exit 2 ;;
esac

out=$PWD/build/packages
jobs=(-j2)  # the machine has two cores
mkdir -p "$out"

if [ "$want" = deb ] || [ "$want" = all ]; then
  scripts/setup.sh package
  release=build/linux
  if [ ! -f "$release/CMakeCache.txt" ]; then
    cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$release" "${jobs[@]}" --target korvane_package_parts
  rm -f "$out"/korvane-charger-update_*.deb*
  (cd "$release" && cpack -G DEB -B "$out")
fi

if [ "$want" = zip ] || [ "$want" = all ]; then
  scripts/setup.sh windows
  win32=build/win32
  if [ ! -f "$win32/CMakeCache.txt" ]; then
    cmake -S . -B "$win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF
  fi
  cmake --build "$win32" "${jobs[@]}" --target KorvaneChargerUpdate korvane-update korvane_installer
  rm -f "$out"/KorvaneChargerUpdate-*.zip "$out"/KorvaneChargerUpdate-*.zip.sha256 \
    "$out"/KorvaneChargerUpdate-*-setup.exe "$out"/KorvaneChargerUpdate-*-setup.exe.sha256
  (cd "$win32" && cpack -G ZIP -B "$out")
  setup=$(ls "$win32"/packaging/KorvaneChargerUpdate-*-setup.exe)
  cp "$setup" "$out/"
  # The checksum file in the form the zip's has: "<sha256>  <file name>".
  (cd "$out" && sha256sum "$(basename "$setup")" >"$(basename "$setup").sha256")
fi

if [ "$want" = web ] || [ "$want" = all ]; then
  scripts/setup.sh web
  scripts/build-web.sh build/web
  version=$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  web=korvane-web-$version.zip
  rm -f "$out"/korvane-web-*.zip "$out"/korvane-web-*.zip.sha256
  # The files the build lists, not whatever else lies in the folder.
  (cd build/web/site && zip -qX "$out/$web" $(cat ../site-files.txt))
  (cd "$out" && sha256sum "$web" > "$web.sha256")
fi

rm -rf "$out/_CPack_Packages"
ls -l "$out"
