#!/usr/bin/env bash
# The portable zip holds kestrin.exe as built and the read-me, nothing else; unpacked into a
# folder of its own, the program copies from its command line (under Wine) with nothing
# beside it.
# Usage: check_portable_zip.sh <zip> <kestrin.exe as built> <wine-run.sh>
set -euo pipefail
zip=$(realpath "$1") built=$(realpath "$2") wine_run=$(realpath "$3")
fail() { echo "FAIL: $*" >&2; exit 1; }

listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$listing" = "README.txt kestrin.exe " ] || fail "the zip holds: $listing"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
(cd "$folder" && cmake -E tar xf "$zip")
cmp -s "$folder/kestrin.exe" "$built" || fail "kestrin.exe in the zip differs from the one built"
# Windows line ends throughout, for every editor on Windows.
if tr -d '\r' <"$folder/README.txt" | cmp -s - "$folder/README.txt"; then
    fail "README.txt has no CRLF line ends"
fi
[ "$(grep -c $'\r$' "$folder/README.txt")" -eq "$(wc -l <"$folder/README.txt")" ] ||
    fail "README.txt mixes line ends"
grep -q "kestrin.exe sourcefile targetfile \[-s\]" "$folder/README.txt" ||
    fail "README.txt does not show the command line"

printf 'portable\n' >"$folder/src.txt"
(cd "$folder" && "$wine_run" ./kestrin.exe src.txt dst.txt -s) || fail "the unpacked program failed"
cmp -s "$folder/src.txt" "$folder/dst.txt" || fail "the unpacked program did not copy"
echo "PASS: $(basename "$zip")"
