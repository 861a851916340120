#!/usr/bin/env bash
# Regenerates the message template po/jumping-mites.pot from the sources and
# merges every catalog po/LANG.po with it (new texts come in untranslated,
# changed ones marked fuzzy; the texts written into files are marked never to
# be translated). The window and the tool share one domain.
#
#   bash scripts/update-po.sh            regenerate the template, merge the catalogs
#   bash scripts/update-po.sh --template FILE
#                                        only write the template to FILE (the tests
#                                        compare it with po/jumping-mites.pot)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
template="$root/po/jumping-mites.pot"
only_template=false
if [ "${1:-}" = "--template" ]; then
  template="$2"
  only_template=true
fi

# The wrappers that look a literal up or mark it for a later lookup:
#   tr          every layer (common/translate.h)
#   marked      literals in tables, looked up with tr() where used
#   translated  the window's wxString lookup (app/toolkit_bridge.h)
#   news        the long numbers' messages (longnum/internal.h)
cd "$root"
mapfile -t sources < <(find common mix longnum cipher hash pubkey cli app -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=tr --keyword=marked --keyword=translated \
  --keyword=news --add-comments=TRANSLATORS: --sort-by-file --add-location=file --no-wrap \
  --package-name=jumping-mites --msgid-bugs-address=mites@jumping-mites.invalid \
  --output="$template" "${sources[@]}"
# The texts of the files the desktop shows: the names and comments of the
# desktop entry and the file managers' actions, and the comments of the file
# types (the build writes the translations into copies of these files).
mapfile -t desktop_files < <(find dist -name '*.desktop' -o -name '*.nemo_action' | LC_ALL=C sort)
xgettext --join-existing --language=Desktop --keyword=Tooltip --from-code=UTF-8 --sort-by-file \
  --add-location=file --no-wrap --output="$template" "${desktop_files[@]}"
xgettext --join-existing --its=/usr/share/gettext/its/shared-mime-info.its --from-code=UTF-8 --sort-by-file \
  --add-location=file --no-wrap --output="$template" dist/mime/jumping-mites.xml
# Nothing of the template depends on when or where it was made.
sed -i -e "/^\"POT-Creation-Date: /d" -e "s/charset=CHARSET/charset=UTF-8/" "$template"

# The literals that are written into files (the hash's and the signature's
# headers, the key files' names and the digits of their numbers): a catalog
# leaves them untranslated, and each of their entries says so to the translator.
file_format_literals=('hashing_mites_65: ' 'rsg: ' 's_65: ' '.r_exp' '0' '1' ' ' 'default' 'Jon Doe')
never_translate='# file format: never translate'

# Puts the comment never_translate on every entry of a file-format literal that lacks it.
mark_file_format_entries() {
  local literals
  literals="$(printf '%s\n' "${file_format_literals[@]}")"
  awk -v literals="$literals" -v mark="$never_translate" '
    BEGIN { n = split(literals, list, "\n"); for (i = 1; i <= n; i++) wanted["msgid \"" list[i] "\""] = 1 }
    function flush() {
      if (count == 0) return
      if (literal && !marked) print mark
      for (i = 1; i <= count; i++) print entry[i]
      count = 0; literal = 0; marked = 0
    }
    $0 == "" { flush(); print; next }
    { entry[++count] = $0; if ($0 == mark) marked = 1; if ($0 in wanted) literal = 1 }
    END { flush() }' "$1" >"$1.marked"
  mv "$1.marked" "$1"
}

if ! $only_template; then
  for catalog in po/*.po; do
    msgmerge --quiet --update --backup=none --no-wrap --sort-by-file "$catalog" "$template"
    mark_file_format_entries "$catalog"
  done
fi
