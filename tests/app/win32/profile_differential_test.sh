#!/usr/bin/env bash
# The hand-edited settings files of tests/platform/files/profile_cases.h read three ways: by the
# Linux program's reader, by the Windows program's reader under Wine, and by Wine's own
# GetPrivateProfileStringA (code page 936), the oracle. Prints the table; every row must agree:
# both of ours with Windows' value, and the oracle with it too, or with what the table states
# Wine itself reads where Wine is known to read otherwise than Windows.
# Usage: profile_differential_test.sh LINUX_PROFILE_CASES_READ PROFILE_CASES_READ_EXE ORACLE_EXE
set -uo pipefail
linux_reader=$1 windows_reader=$2 oracle=$3
here=$(dirname "$0")
# shellcheck source=tests/support/win32/wine_test_env.sh
source "$here/../../support/win32/wine_test_env.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/profile_differential.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/files"
"$linux_reader" --write "$scratch/files" || exit 1
folder="Z:${scratch//\//\\}\\files"
"$linux_reader" --table >"$scratch/table" || exit 1
"$linux_reader" "$folder" >"$scratch/linux" || exit 1
"${wine_run[@]}" "$windows_reader" "$folder" | tr -d '\r' >"$scratch/windows" || exit 1
"${wine_run[@]}" "$oracle" "$folder" | tr -d '\r' >"$scratch/oracle" || exit 1

failures=0
printf '%-3s %-30s | %-22s | %-22s | %-22s | %-22s | %s\n' "#" "file" "Windows reads" \
  "oracle (Wine's call)" "Linux reader" "Windows program" "agree"
while IFS=$'\t' read -r number what windows wine; do
  oracle_value=$(sed -n "s/^$number\t//p" "$scratch/oracle")
  linux_value=$(sed -n "s/^$number\t//p" "$scratch/linux")
  windows_value=$(sed -n "s/^$number\t//p" "$scratch/windows")
  oracle_expected=${wine:-$windows}
  verdict=yes
  if [ "$oracle_value" != "$oracle_expected" ] || [ "$linux_value" != "$windows" ] ||
    [ "$windows_value" != "$windows" ]; then
    verdict=NO
    failures=$((failures + 1))
  fi
  [ -n "$wine" ] && verdict="$verdict (Wine differs from Windows: reads $wine)"
  printf '%-3s %-30s | %-22s | %-22s | %-22s | %-22s | %s\n' "$number" "$what" "$windows" \
    "$oracle_value" "$linux_value" "$windows_value" "$verdict"
done <"$scratch/table"
rows=$(wc -l <"$scratch/table")
[ "$rows" -gt 0 ] && [ "$(wc -l <"$scratch/oracle")" = "$rows" ] || failures=$((failures + 1))
echo "$rows files, $failures disagreeing"
[ "$failures" = 0 ]
