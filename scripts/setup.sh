#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is there.
# Usage: scripts/setup.sh [core|desktop|windows|package|web|all]   (default: all)
set -euo pipefail

want=${1:-all}

core=(cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libcli11-dev libutfcpp-dev
      clang libclang-rt-14-dev valgrind socat libsystemd-dev nlohmann-json3-dev libssl-dev
      libcurl4-openssl-dev openssl python3 dbus python3-dbusmock)
desktop=(qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth x11-apps imagemagick xdotool
         fonts-noto-cjk fonts-dejavu-core fonts-dejavu-extra xdg-utils libxkbcommon-x11-0 libxcb-cursor0
         libxcb-icccm4 libxcb-image0 libxcb-keysyms1 libxcb-randr0 libxcb-render-util0
         libxcb-shape0 libxcb-xinerama0 libxcb-xkb1)
# The Debian package and its checks (the Windows archive needs the windows set too).
# The release is made with fixed times (strip-nondeterminism) and signed with osslsigncode;
# its test makes a certificate with openssl.
package=(dpkg-dev fakeroot file lintian desktop-file-utils shared-mime-info man-db zip unzip
         strip-nondeterminism osslsigncode openssl)
windows=(mingw-w64 nsis fonts-wine g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 python3
         xvfb xauth imagemagick xdotool fonts-noto-cjk zip strip-nondeterminism osslsigncode)

# The web page: emscripten builds it, chromium runs its tests (driven by playwright-core
# from the npm registry, hence npm), ImageMagick turns the art into PNG. Its catalogue
# reader takes nlohmann-json's headers and its keys are read with openssl (both in core).
web=(emscripten chromium nodejs imagemagick python3 zip strip-nondeterminism)

case "$want" in
  core) pkgs=("${core[@]}") ;;
  desktop) pkgs=("${core[@]}" "${desktop[@]}") ;;
  windows) pkgs=("${core[@]}" "${windows[@]}") ;;
  package) pkgs=("${core[@]}" "${desktop[@]}" "${package[@]}") ;;
  web) pkgs=("${core[@]}" "${web[@]}") ;;
  all) pkgs=("${core[@]}" "${desktop[@]}" "${windows[@]}" "${package[@]}" "${web[@]}") ;;
  *) echo "usage: $0 [core|desktop|windows|package|web|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some builds of node; Debian's own node needs Debian's npm beside it.
if [[ " ${pkgs[*]} " == *" nodejs "* ]] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
