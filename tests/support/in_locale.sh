#!/usr/bin/env bash
# Runs a command under a locale made for this run alone (tools/private_locales.sh), whether or
# not the machine has generated it.
# Usage: in_locale.sh LOCALE COMMAND...   (LOCALE: NAME.CHARSET, e.g. zh_CN.UTF-8)
set -euo pipefail
locale=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/in_locale.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$(dirname "$0")/../../tools/private_locales.sh" "$dir" "$locale"
LOCPATH=$dir LC_ALL=$locale "$@"
