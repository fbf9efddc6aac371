#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds into build/.
# Usage: tools/setup.sh [--programs] [--target NAME]... [extra cmake -D options]
#   --programs     only what building and running the programs needs (tools/packages.txt); a
#                  build/ configured here for the first time leaves the tests and benchmarks out.
#                  Without it the tests' packages are installed too and build/ includes them.
#   --target NAME  build only this target (and what it needs); may be given more than once.
#                  Without it every target is built.
set -euo pipefail
cd "$(dirname "$0")/.."

testing=ON
if [ "${1:-}" = "--programs" ]; then
  testing=OFF
  shift
fi
targets=()
while [ $# -gt 0 ] && [ "$1" = "--target" ]; do
  targets+=(--target "${2:?--target needs a name}")
  shift 2
done

if [ $testing = ON ]; then
  tools/install_packages.sh tools/packages.txt tools/packages_test.txt
else
  tools/install_packages.sh tools/packages.txt
fi

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DBUILD_TESTING=$testing "$@"
elif [ $testing = ON ] && grep -q '^BUILD_TESTING:BOOL=OFF$' build/CMakeCache.txt; then
  # Configured by the run command: the tests join it now.
  cmake -S . -B build -DBUILD_TESTING=ON "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B build "$@"
fi
cmake --build build "${targets[@]}"
