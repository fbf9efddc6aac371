#!/usr/bin/env bash
# Makes locales such as zh_CN.UTF-8 in a folder of the caller's, for LOCPATH, so that a test can
# run under a locale the machine has not generated (generating Debian's own needs root and
# changes the machine for everybody). Locales already in the folder are kept.
# Usage: tools/private_locales.sh DIR LOCALE...   (LOCALE: NAME.CHARSET, e.g. en_US.UTF-8)
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
for locale in "$@"; do
  [ -d "$dir/$locale" ] || localedef -i "${locale%%.*}" -f "${locale#*.}" "$dir/$locale"
done
