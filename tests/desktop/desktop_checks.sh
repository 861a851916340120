# Checks of the desktop files shared by the source test (check_desktop_files.sh)
# and the package test (scripts/package-test.sh). They call fail MESSAGE.

# Every desktop entry and service menu of DIST passes desktop-file-validate;
# every FileManager-Actions file is an action whose profiles exist and run
# the window on the selected files.
check_desktop_entries() {
  local dist="$1" entry profile
  for entry in "$dist/jumping-mites.desktop" "$dist"/servicemenus/*.desktop; do
    desktop-file-validate "$entry" || fail "$entry is not valid"
  done
  for entry in "$dist"/file-manager-actions/*.desktop; do
    check_action "$entry"
  done
}

# One FileManager-Actions file: [Desktop Entry] of Type=Action with a Name
# and its Profiles; each profile a [X-Action-Profile NAME] group whose Exec
# runs jumping-mites with a command option on the files (%F) and which names
# the types it takes.
check_action() {
  local entry="$1" profile
  grep -q '^\[Desktop Entry\]$' "$entry" || fail "$entry has no [Desktop Entry]"
  grep -q '^Type=Action$' "$entry" || fail "$entry is not of Type=Action"
  grep -q '^Name=.' "$entry" || fail "$entry has no Name"
  local profiles
  profiles="$(sed -n 's/^Profiles=//p' "$entry" | tr ';' ' ')"
  [ -n "$profiles" ] || fail "$entry names no profile"
  for profile in $profiles; do
    local group
    group="$(awk -v head="[X-Action-Profile $profile]" '$0 == head { inside = 1; next } /^\[/ { inside = 0 } inside' "$entry")"
    [ -n "$group" ] || fail "$entry: the profile $profile has no group"
    grep -Eq '^Exec=jumping-mites --(encipher|decipher|hash|check|sign|verify) -- %F$' <<<"$group" ||
      fail "$entry: the profile $profile does not run a command of jumping-mites on the files"
    grep -q '^MimeTypes=.' <<<"$group" || fail "$entry: the profile $profile names no types"
  done
}

# Every language of PO_DIR is in the translated files of DIST: each Name and
# Comment (Tooltip) has its [LANG] line, and each file type's comment its
# xml:lang comment.
check_translated() {
  local dist="$1" po_dir="$2" catalog language file key
  for catalog in "$po_dir"/*.po; do
    language="$(basename "$catalog" .po)"
    for file in "$dist/jumping-mites.desktop" "$dist"/servicemenus/*.desktop "$dist"/nemo/*.nemo_action \
      "$dist"/file-manager-actions/*.desktop; do
      for key in Name Comment Tooltip; do
        local plain translated_lines
        plain="$(grep -c "^$key=" "$file" || true)"
        translated_lines="$(grep -c "^$key\[$language\]=" "$file" || true)"
        [ "$plain" = "$translated_lines" ] ||
          fail "$file: $translated_lines of its $plain $key lines are in $language"
      done
    done
    local types comments
    types="$(grep -c '<mime-type ' "$dist/mime/jumping-mites.xml")"
    comments="$(grep -c "<comment xml:lang=\"$language\">" "$dist/mime/jumping-mites.xml" || true)"
    [ "$types" = "$comments" ] || fail "$comments of the $types file types have a comment in $language"
  done
}
