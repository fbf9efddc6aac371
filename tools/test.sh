#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the .debs
# (tools/test_packages.sh: validators and a clean Debian 12 root); then builds the sanitizer tree
# (build-asan: AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer) and runs the unit and
# integration tests again under it; last the Windows leg (tools/test_windows.sh): the Windows
# build cross-compiled, its unit and integration tests and its installer under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
echo "set-up (packages and build): $SECONDS s"
suite_start=$SECONDS
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
echo "suite: $((SECONDS - suite_start)) s"

# The .debs: built, validated, and installed, used and removed in a clean Debian 12 root.
tools/test_packages.sh

sanitizer_start=$SECONDS
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DSANITIZE=ON
cmake --build build-asan
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan -L 'unit|integration' --output-on-failure --parallel "$(nproc)" \
  --timeout 600
echo "sanitizer leg (build and tests): $((SECONDS - sanitizer_start)) s"

tools/test_windows.sh
