#!/usr/bin/env bash
# The man page's OPTIONS section describes exactly the options that --help lists: each is the
# tag (the line after .TP) of one paragraph there.
#   man_page_test.sh PROGRAM MAN_PAGE
set -euo pipefail

help_options=$("$1" --help | grep -oE -- '--[a-z]+' | sort -u)
man_options=$(awk '/^\.SH /{section = $2} section == "OPTIONS" && tagged {print} {tagged = /^\.TP/}' "$2" |
    grep -oE '\\-\\-[a-z]+' | tr -d '\\' | sort -u)
if [ "$help_options" != "$man_options" ]; then
    echo "--help and the man page differ (< --help, > man page):" >&2
    diff <(echo "$help_options") <(echo "$man_options") >&2 || true
    exit 1
fi
echo "both list: $(echo $help_options)"
