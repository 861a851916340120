#!/usr/bin/env bash
# The desktop files of dist/ as they are, before any package: every desktop
# entry and service menu passes desktop-file-validate; every type the entry
# and the actions name, and every icon a type names, exists; and a MIME
# database built from the shared types and ours alone gives our types to
# the golden files by name and first bytes, and leaves another program's
# ".sig" its own type. The MATE file manager's actions (FileManager-Actions
# files, which desktop-file-validate does not know) are checked for what that
# format needs. Given the build's translated copies, those are checked too:
# still valid, and in every language of po/.
#
#   check_desktop_files.sh SOURCE_DIR [TRANSLATED_DIST_DIR]
set -euo pipefail
source_dir="$1"
translated="${2:-}"
dist="$source_dir/dist"
golden="$source_dir/tests/data/golden"
fail() { echo "check_desktop_files: $*" >&2; exit 1; }

source "$source_dir/tests/desktop/desktop_checks.sh"
check_desktop_entries "$dist"
if [ -n "$translated" ]; then
  check_desktop_entries "$translated"
  check_translated "$translated" "$source_dir/po"
fi

types="$dist/mime/jumping-mites.xml"
for type in $(sed -n 's/^MimeType=//p' "$dist/jumping-mites.desktop" | tr ';' ' ') \
  $(sed -n 's/^Mimetypes=//p' "$dist"/nemo/*.nemo_action | tr ';' ' '); do
  grep -q "<mime-type type=\"$type\">" "$types" || fail "$type is named but not defined in $types"
done
for icon in $(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$types"); do
  [ -f "$dist/icons/mimetypes/$icon.svg" ] || fail "the icon $icon has no file in $dist/icons/mimetypes"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$types" "$work/mime/packages/"
# Looked up where the database is, and without syncing each file of a throwaway database.
XDG_DATA_DIRS="$work" PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$work/mime" >/dev/null

cp "$golden"/{golden.txt_c3,golden.txt_rsa,golden.txt.rsg,golden.r_exp,golden.r_key,abc.sig} "$work/"
# An OpenPGP-like detached signature: a binary packet header, no text.
printf '\x89\x01\x33\x04\x00\x01\x08\x00\x1d\x16\x21\x04\x00\x10\x20\x30' >"$work/other.sig"
expect_type() {
  local got
  got="$(XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" mimetype --brief "$work/$1")"
  [ "$got" = "$2" ] || fail "$1 has the type $got, not $2"
}
expect_type golden.txt_c3 application/x-jumping-mites-enciphered
expect_type golden.txt_rsa application/x-jumping-mites-hybrid
expect_type golden.txt.rsg application/x-jumping-mites-signature
expect_type golden.r_exp application/x-jumping-mites-public-key
expect_type golden.r_key application/x-jumping-mites-private-key
expect_type abc.sig application/x-jumping-mites-hash
expect_type other.sig application/pgp-signature
echo "check_desktop_files: all desktop files hold"
