#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no errors), installs it
# with apt-get on this machine, checks the installed programs (version, an
# encipher / decipher round trip with a key from a file), the desktop entries,
# the file types and the default application, and removes the package again,
# also when a check fails. Needs root (or sudo); no display and no input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

deb="$(bash "$root/scripts/package.sh" | tail -n 1)"
echo "== lintian $deb" >&2
# Errors fail the test; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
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

# The package's version is the project's, followed by the package's own revision.
version="$(dpkg-deb --field "$deb" Version)"
version="${version%-*}"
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

# Every desktop entry the package installs (the application's and the KDE
# file manager's actions) is valid; the MATE file manager's actions
# (FileManager-Actions files, not desktop entries) hold what their format
# needs; all of them, and the file types, speak every language of po/.
entries="$(dpkg -L jumping-mites | grep '\.desktop$' | grep -v '^/usr/share/file-manager/actions/')"
grep -q '^/usr/share/applications/jumping-mites.desktop$' <<<"$entries" || fail "no desktop entry installed"
grep -q '^/usr/share/kio/servicemenus/' <<<"$entries" || fail "no KDE file-manager actions installed"
for entry in $entries; do
  desktop-file-validate "$entry" || fail "$entry is not valid"
done
source "$root/tests/desktop/desktop_checks.sh"
installed="$work/installed"
mkdir -p "$installed/mime"
cp /usr/share/applications/jumping-mites.desktop "$installed/"
cp -r /usr/share/kio/servicemenus "$installed/servicemenus"
cp -r /usr/share/nemo/actions "$installed/nemo"
cp -r /usr/share/file-manager/actions "$installed/file-manager-actions"
cp /usr/share/mime/packages/jumping-mites.xml "$installed/mime/"
rm -f "$installed"/servicemenus/[!j]* "$installed"/nemo/[!j]* "$installed"/file-manager-actions/[!j]*
for entry in "$installed"/file-manager-actions/*.desktop; do
  check_action "$entry"
done
check_translated "$installed" "$root/po"
for file in /usr/share/icons/hicolor/scalable/apps/jumping-mites.svg \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/jumping-mites.png \
  /usr/share/icons/hicolor/scalable/mimetypes/application-x-jumping-mites-{enciphered,hash,public-key}.svg \
  /usr/share/man/man1/mites.1.gz /usr/share/man/man1/jumping-mites.1.gz \
  /usr/share/doc/jumping-mites/copyright /usr/share/doc/jumping-mites/changelog.Debian.gz \
  /usr/share/mime/packages/jumping-mites.xml /usr/share/nemo/actions/jumping-mites-encipher.nemo_action \
  /usr/share/bash-completion/completions/mites \
  /usr/share/locale/{de,fr}/LC_MESSAGES/jumping-mites.mo; do
  [ -f "$file" ] || fail "$file is not installed"
done

# The file types, as a session without a desktop asks for them (xdg-mime
# then asks File::MimeInfo, which reads the database the shared-mime-info
# trigger rebuilt): the names and first bytes of our files give our types,
# and another program's ".sig" keeps its own.
expect_type() {
  local got
  got="$(env -u XDG_CURRENT_DESKTOP -u DISPLAY xdg-mime query filetype "$1")"
  [ "$got" = "$2" ] || fail "xdg-mime says $got for $1, not $2"
}
mkdir keys
# A small key: the test needs its files, not its strength.
/usr/bin/mites key new --id tester --name "Package Tester" --bits 1024 --out-dir keys --no-passphrase >/dev/null
cp original.bin letter
/usr/bin/mites rsa-encipher --quiet --to keys/tester.r_exp letter
/usr/bin/mites sign --quiet --key keys/tester.r_key letter
/usr/bin/mites hash --quiet letter
# An OpenPGP-like detached signature: a binary packet header, no text.
printf '\x89\x01\x33\x04\x00\x01\x08\x00\x1d\x16\x21\x04' >other.sig
head -c 300 /dev/urandom >>other.sig
expect_type plain.bin_c3 application/x-jumping-mites-enciphered
expect_type letter_rsa application/x-jumping-mites-hybrid
expect_type letter.rsg application/x-jumping-mites-signature
expect_type keys/tester.r_exp application/x-jumping-mites-public-key
expect_type keys/tester.r_key application/x-jumping-mites-private-key
expect_type letter.sig application/x-jumping-mites-hash
expect_type other.sig application/pgp-signature
[ "$(xdg-mime query default application/x-jumping-mites-enciphered)" = jumping-mites.desktop ] ||
  fail "the enciphered files' default application is not jumping-mites.desktop"
echo "== the installed package works; removing it" >&2
$sudo apt-get remove -y -qq jumping-mites >/dev/null
[ ! -e /usr/bin/mites ] && [ ! -e /usr/bin/jumping-mites ] || fail "removing the package left its programs behind"
echo "== package test passed" >&2
