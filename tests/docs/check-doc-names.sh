#!/usr/bin/env bash
# Checks that every name a document gives in backticks still names something in
# the tree: a path (a folder or file, from the top of the tree, from an include
# root, or a folder below one the text is about), a file name, or a code name (a
# class, a call, a setting, a target) that some source or build file spells;
# for Class::member, the member in the class's own files.
#   check-doc-names.sh <document.md> <top of the tree>
# Spans with spaces, quotes or placeholders are prose or examples and are left
# alone; of the drawings in code blocks only their Class::call names are
# checked. Fails, listing each name that is gone.
set -uo pipefail
doc=$1
root=$(cd "$2" && pwd)
cd "$root"

roots=(app src standin tests bench vlc-plugins tools scripts resources)
# Code names are looked for in these, but not in this check's own folder, whose
# example names stale things on purpose.
file_list=$(find "${roots[@]}" .ci CMakeLists.txt -type f 2>/dev/null | grep -v '^tests/docs/')

# Names in backticks in the text, and the Class::call names of the drawings.
names=$( {
  awk '/^```/ { block = !block; next } !block' "$doc" | grep -o '`[^`]*`' | tr -d '`'
  awk '/^```/ { block = !block; next } block' "$doc" | grep -oE '\b[A-Z][A-Za-z0-9]+::[A-Za-z_][A-Za-z0-9_]*'
} | sort -u)
missing=()
checked=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  case "$name" in
    *[\ \"\'\<\>\*\{\}=,\;\(\)\|\\\$]* | [-#.]* | [0-9]* | build*) continue ;;
  esac
  checked=$((checked + 1))
  if [[ "$name" == */* ]]; then
    path=${name%/}
    found=
    for base in "" src/ src/platform/ standin/ vlc-plugins/ tests/ bench/; do
      for ending in "" .h .cpp .c; do
        [ -e "$base$path$ending" ] && { found=1; break 2; }
      done
    done
    [ -n "$found" ] || grep -q -e "/$path/" -e "^$path/" <<< "$file_list" && found=1
    [ -n "$found" ] || missing+=("$name (no such folder or file)")
  elif [[ "$name" =~ \.(h|c|cpp|txt|plist|ui|md|sh|png|nmea|vcf|conf|cmake|json)$ ]]; then
    grep -q -e "/$name\$" -e "^$name\$" <<< "$file_list" || missing+=("$name (no such file)")
  elif [[ "$name" == *::* ]]; then
    cls=${name%%::*}
    member=${name#*::}
    if ! grep -rqF --exclude-dir=docs "$name" "${roots[@]}"; then
      own=$(grep -E "/$cls\.(h|cpp|c)\$" <<< "$file_list")
      if [ -z "$own" ]; then
        missing+=("$name (no class $cls)")
      elif ! grep -qwF "$member" $own; then
        missing+=("$name (no member $member of $cls)")
      fi
    fi
  else
    # A name of a file pair (a source without a class of that name) counts too.
    grep -rqF --exclude-dir=docs "$name" "${roots[@]}" CMakeLists.txt ||
      grep -qE "/$name\.(h|cpp|c)\$" <<< "$file_list" ||
      missing+=("$name (appears in no source)")
  fi
done <<< "$names"

if [ ${#missing[@]} -gt 0 ]; then
  echo "$doc names what the tree no longer has:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "$doc: $checked names checked, all found"
