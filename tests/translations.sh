#!/usr/bin/env bash
# What lupdate, Qt's own tool, finds of the texts the user reads in the
# given folders: every tr() text in a context (lupdate warns of one it cannot
# place), and exactly the contexts named, which translations are keyed on.
#   translations.sh QTPATHS "CONTEXT..." FOLDER...
set -euo pipefail
qtpaths=$1 contexts=$2
shift 2
lupdate=$("$qtpaths" --query QT_INSTALL_BINS)/lupdate
[ -x "$lupdate" ] || { echo "SKIP: lupdate is not installed (qt6-l10n-tools)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$lupdate" -no-obsolete -locations none "$@" -ts "$work/texts.ts" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
if grep -v -e "^Scanning directory" -e "^Updating" -e "Found [0-9]* source text" "$work/log"; then
    echo "FAIL: lupdate cannot place the texts above"
    exit 1
fi
found=$(sed -n 's/^ *<name>\(.*\)<\/name>$/\1/p' "$work/texts.ts" | sort | tr '\n' ' ')
want=$(printf '%s\n' $contexts | sort | tr '\n' ' ')
[ "$found" = "$want" ] || { echo "FAIL: contexts are \"$found\", not \"$want\""; exit 1; }
echo "ok: lupdate finds $(grep -c "<source>" "$work/texts.ts") texts in the contexts $want"
