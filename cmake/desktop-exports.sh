#!/bin/sh
# desktop-exports.sh NM PLUGIN OUT ARCHIVE...: what the ardel program must
# export for the desktop plugin. The plugin is linked against the program's
# own copy of the engine: every symbol it leaves undefined, and every weak
# (inline, template, vtable, typeinfo) one it carries, binds to the program's
# when the program defines it in one of the ARCHIVEs. Writes OUT.list (for
# --dynamic-list) and OUT.ld (EXTERN lines for the undefined ones, so that the
# linker takes them from the archives even where the program itself does not
# use them).
set -eu
nm=$1 plugin=$2 out=$3
shift 3
tmp=$out.tmp.$$
trap 'rm -f "$tmp".*' EXIT
"$nm" -D --format=posix "$plugin" | awk '$2 == "U" { print $1 }' | sort -u > "$tmp.undefined"
"$nm" -D --format=posix "$plugin" | awk '$2 == "W" || $2 == "V" || $2 == "u" || $2 == "w" || $2 == "v" { print $1 }' | sort -u > "$tmp.weak"
"$nm" --defined-only --format=posix "$@" 2>/dev/null | awk 'NF >= 2 && $2 ~ /^[TDBRWVui]$/ { print $1 }' | sort -u > "$tmp.defined"
# Only what the plugin lacks is pulled into the program (a weak symbol could
# pull the window's own objects, and SDL2 with them); what both carry is
# exported where the program has it, so that there is one copy.
comm -12 "$tmp.undefined" "$tmp.defined" > "$tmp.pull"
sort -u "$tmp.undefined" "$tmp.weak" | comm -12 - "$tmp.defined" > "$tmp.export"
{ echo "{"; sed 's/.*/  "&";/' "$tmp.export"; echo "};"; } > "$tmp.list"
sed 's/.*/EXTERN("&")/' "$tmp.pull" > "$tmp.ld"
# Unchanged files keep their time, so the program is not linked again for nothing.
for ext in list ld; do
  if ! cmp -s "$tmp.$ext" "$out.$ext" 2>/dev/null; then mv "$tmp.$ext" "$out.$ext"; fi
done
