#!/usr/bin/env bash
# Checks that the release is reproducible: builds this commit's packages a second time (with
# the work tree's changes not yet committed), in a fresh clone under another path, later,
# with another umask, and compares them byte for byte with the first build's in build/packages/ (scripts/package.sh, which the package
# test runs just before). Each package whose digest differs is named, and for an archive
# the members that differ.
# Usage: scripts/test-reproducible.sh [deb|zip|web|all]...   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

parts=("${@:-all}")
for part in "${parts[@]}"; do
  case "$part" in
    deb|zip|web|all) ;;
    *) echo "usage: $0 [deb|zip|web|all]..." >&2; exit 2 ;;
  esac
done
first=$PWD/build/packages
if [ ! -f "$first/SHA256SUMS" ]; then
  echo "No first build in $first: run scripts/package.sh (or scripts/test-package.sh) first" >&2
  exit 2
fi
commit=$(git rev-parse HEAD)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "reproducibility: $*" >&2; exit 1; }

# Another folder, at another depth, with another name; the packages land outside it.
clone=$scratch/elsewhere/second-build-of-$commit
git clone -q --no-hardlinks . "$clone"
git -C "$clone" checkout -q --detach "$commit"
# The first build was made from the work tree: what is not committed yet goes along.
if [ -n "$(git status --porcelain)" ]; then
  echo "Taking the work tree's changes that are not committed along"
  git diff --binary HEAD | git -C "$clone" apply --whitespace=nowarn
  git ls-files -z --others --exclude-standard | tar -c --null -T - | tar -x -C "$clone"
fi
second=$scratch/packages
echo "Building $commit again in $clone"
start=$(date +%s)
if ! (cd "$clone" && umask 0077 && for part in "${parts[@]}"; do
        KORVANE_PACKAGES_DIR=$second scripts/package.sh "$part" || exit; done) \
    >"$scratch/second.log" 2>&1; then
  tail -n 40 "$scratch/second.log" >&2
  fail "the second build failed"
fi
took=$(( $(date +%s) - start ))

# What differs inside an archive: its members, unpacked, one by one.
members_that_differ() {
  local name=$1 a=$scratch/a/$1 b=$scratch/b/$1
  mkdir -p "$a" "$b"
  case "$name" in
    *.zip) unzip -q "$first/$name" -d "$a"; unzip -q "$second/$name" -d "$b"
           diff <(unzip -Zv "$first/$name" | grep -v '^Archive:') \
                <(unzip -Zv "$second/$name" | grep -v '^Archive:') >/dev/null ||
             echo "    (the archives' entries differ in their records: unzip -Zv)" ;;
    *.deb) dpkg-deb -R "$first/$name" "$a"; dpkg-deb -R "$second/$name" "$b"
           diff <(dpkg-deb -c "$first/$name") <(dpkg-deb -c "$second/$name") >/dev/null ||
             echo "    (the archives' entries differ in owner, mode or time: dpkg-deb -c)" ;;
    *) return 0 ;;
  esac
  (cd "$a" && find . -type f | sort) >"$scratch/members"
  while read -r member; do
    cmp -s "$a/$member" "$b/$member" || echo "    differs: ${member#./}"
  done <"$scratch/members"
}

matched=()
differ=()
while read -r digest name; do
  [ -f "$second/$name" ] || fail "the second build made no $name"
  if [ "$(sha256sum <"$second/$name" | cut -d' ' -f1)" = "$digest" ]; then
    matched+=("$name")
  else
    differ+=("$name")
  fi
done < <(grep -F -f <(cd "$second" && find . -maxdepth 1 -type f ! -name '*.sha256' ! -name SHA256SUMS -printf '  %f\n') \
           "$first/SHA256SUMS" | sed 's/  */ /')

echo "Second build: ${took} s"
for name in "${matched[@]}"; do echo "  same:    $name"; done
for name in "${differ[@]}"; do
  echo "  DIFFERS: $name"
  members_that_differ "$name"
done
[ ${#differ[@]} -eq 0 ] || fail "${#differ[@]} of $(( ${#matched[@]} + ${#differ[@]} )) packages differ between two builds of $commit
(the first build is the one in $first: made by scripts/package.sh at this very commit?)"
[ ${#matched[@]} -gt 0 ] || fail "nothing to compare"
echo "reproducibility: passed (${#matched[@]} packages byte-identical)"
