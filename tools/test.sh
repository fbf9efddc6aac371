#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the .debs
# (tools/test-packages.sh: validators and a clean Debian 12 root); then builds the sanitizer tree
# (build-asan: AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer) and runs the unit and
# integration tests again under it; last the Windows leg (tools/test-windows.sh): the Windows
# build cross-compiled, its unit and integration tests and its installer under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Node.js and npm for the page tests (Node.js 18.16 or later; a machine that has one keeps it).
command -v npm >/dev/null || tools/install_packages.sh tools/packages-node.txt
tools/setup.sh
echo "set-up (packages and build): $SECONDS s"
suite_start=$SECONDS
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
echo "suite: $((SECONDS - suite_start)) s"

# The .debs: built, validated, and installed, used and removed in a clean Debian 12 root.
tools/test-packages.sh

sanitizer_start=$SECONDS
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DSANITIZE=ON
cmake --build build-asan
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan -L 'unit|integration' --output-on-failure --parallel "$(nproc)" \
  --timeout 600
echo "sanitizer leg (build and tests): $((SECONDS - sanitizer_start)) s"

tools/test-windows.sh
