#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are not installed yet, in one apt run.
# A list names one package a line; blank lines and lines starting with # are passed over.
# Usage: tools/install_packages.sh LIST...
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
while read -r package; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done < <(grep -h -v -e '^\s*#' -e '^\s*$' "$@")
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Another apt run (a second checkout's set-up, an unattended upgrade) holds the lock for a
  # while: wait for it rather than fail.
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
