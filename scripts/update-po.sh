#!/usr/bin/env bash
# Regenerates the message template po/jumping-mites.pot from the sources and
# merges every catalog po/LANG.po with it (new texts come in untranslated,
# changed ones marked fuzzy). The window and the tool share one domain.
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
# Nothing of the template depends on when or where it was made.
sed -i -e "/^\"POT-Creation-Date: /d" -e "s/charset=CHARSET/charset=UTF-8/" "$template"

if ! $only_template; then
  for catalog in po/*.po; do
    msgmerge --quiet --update --backup=none --no-wrap --sort-by-file "$catalog" "$template"
  done
fi
