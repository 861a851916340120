#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get on this machine, checks
# the installed programs (version, an encipher / decipher round trip with a
# key from a file, the desktop entry) and removes the package again, also
# when a check fails. Needs root (or sudo); no display and no input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

deb="$(bash "$root/scripts/package.sh" | tail -n 1)"
echo "== installing $deb" >&2
work="$(mktemp -d)"
cleanup() {
  if dpkg-query -W -f='${Status}' jumping-mites 2>/dev/null | grep -q "install ok installed"; then
    $sudo apt-get remove -y -qq jumping-mites >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# apt-get takes a local package only by a path that contains a slash.
cp "$deb" "$work/"
chmod 755 "$work"
$sudo apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null

fail() { echo "package-test: $*" >&2; exit 1; }

# The package's version is the project's.
version="$(dpkg-deb --field "$deb" Version)"
[ "$(/usr/bin/mites --version)" = "mites $version" ] || fail "mites --version says $(/usr/bin/mites --version)"
# The window answers --version without a display.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/jumping-mites --version)" = "jumping-mites $version" ] ||
  fail "jumping-mites --version did not answer without a display"

cd "$work"
printf 'a key for the package test\n' >key
head -c 100000 /dev/urandom >plain.bin
cp plain.bin original.bin
/usr/bin/mites encipher --quiet --key-file key plain.bin
[ -f plain.bin_c3 ] || fail "encipher wrote no plain.bin_c3"
cmp -s plain.bin plain.bin_c3 && fail "plain.bin_c3 holds the plain bytes"
rm plain.bin
/usr/bin/mites decipher --quiet --key-file key plain.bin_c3
cmp plain.bin original.bin || fail "the deciphered file differs from the original"

desktop-file-validate /usr/share/applications/jumping-mites.desktop || fail "the desktop entry is not valid"
for file in /usr/share/icons/hicolor/scalable/apps/jumping-mites.svg \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/jumping-mites.png \
  /usr/share/man/man1/mites.1 /usr/share/man/man1/jumping-mites.1 \
  /usr/share/bash-completion/completions/mites; do
  [ -f "$file" ] || fail "$file is not installed"
done
echo "== the installed package works; removing it" >&2
$sudo apt-get remove -y -qq jumping-mites >/dev/null
[ ! -e /usr/bin/mites ] && [ ! -e /usr/bin/jumping-mites ] || fail "removing the package left its programs behind"
echo "== package test passed" >&2
