#!/usr/bin/env bash
# The Windows zip holds, in one folder named for the version, sonvik.exe, the README as text,
# the licence, the Wireshark dissector and the whole scenario library, with Windows line ends in
# the texts.
#   zip_contents_test.sh ZIP VERSION
set -euo pipefail
cd "$(dirname "$0")/../.."

folder=sonvik-$2-windows-x64
listing=$(unzip -Z1 "$1")
expected=("$folder/sonvik.exe" "$folder/README.txt" "$folder/LICENSE.txt" "$folder/sonvik.lua"
    "$folder/python/sonvik/__init__.py" "$folder/python/sonvik/client.py"
    "$folder/python/sonvik/pytest_plugin.py" "$folder/python/examples/test_library.py")
for file in scenarios/*; do
    expected+=("$folder/$file")
done
for file in "${expected[@]}"; do
    grep -qxF -- "$file" <<<"$listing" || { echo "not in the zip: $file" >&2; exit 1; }
done
[ "$(unzip -p "$1" "$folder/LICENSE.txt" | head -n 1)" = $'MIT License\r' ] ||
    { echo "the licence is not CRLF text" >&2; exit 1; }
[ "$(unzip -p "$1" "$folder/sonvik.exe" | head -c 2)" = MZ ] || { echo "no program" >&2; exit 1; }
unzip -p "$1" "$folder/sonvik.lua" | grep '^local sonvik = Proto("sonvik"' >/dev/null ||
    { echo "no dissector" >&2; exit 1; }
echo "the zip holds ${#expected[@]} files"
