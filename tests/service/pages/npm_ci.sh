#!/usr/bin/env bash
# Installs the page tests' npm packages (package-lock.json, exactly) into DIR/node_modules, with
# npm's cache in DIR too, never in the user's home. Does nothing when DIR holds them already.
# Usage: npm_ci.sh DIR
set -euo pipefail
dir=${1:?usage: npm_ci.sh DIR}
cd "$dir"
if [ -d node_modules ] && cmp -s package-lock.json node_modules/.installed-lock.json; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "npm is missing: tools/test.sh installs Node.js and npm" >&2
  exit 1
fi
npm_config_cache="$dir/.npm-cache" npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.installed-lock.json
