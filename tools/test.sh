#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests, leg by leg:
#   suite       the whole suite of build/ with CTest (unit, integration and window tests)
#   packages    the .debs: validators, then a clean Debian 12 root (tools/test_packages.sh)
#   sanitizers  build-asan/ (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer): the
#               unit and integration tests again
#   windows     the Windows build under Wine, its installer included (tools/test_windows.sh)
#   fuzz        every fuzz target for 10 seconds (tools/fuzz.sh)
# Every leg runs by default; the first that fails ends the run.
# Usage: tools/test.sh [--only LEG]... [--skip LEG]... [-R PATTERN]
#   --only LEG   run this leg (may be given more than once); the others are skipped
#   --skip LEG   leave this leg out (may be given more than once)
#   -R PATTERN   run only the CTest tests whose names match PATTERN in the suite, sanitizer and
#                Windows legs (a leg where none matches passes; the packages and fuzz legs have
#                no CTest tests and run whole)
set -euo pipefail
cd "$(dirname "$0")/.."

legs=(suite packages sanitizers windows fuzz)
usage() {
  echo "usage: $0 [--only LEG]... [--skip LEG]... [-R PATTERN]   (LEG: ${legs[*]})" >&2
  exit 2
}
known_leg() { [[ " ${legs[*]} " == *" $1 "* ]] || usage; }
only=() skip=()
# What the CTest runs select; a leg without a single test fails, unless a pattern chose none.
select=(--no-tests=error)
while [ $# -gt 0 ]; do
  case "$1" in
    --only) known_leg "${2:-}" && only+=("$2") && shift 2 ;;
    --skip) known_leg "${2:-}" && skip+=("$2") && shift 2 ;;
    -R) [ -n "${2:-}" ] || usage && select=(-R "$2" --no-tests=ignore) && shift 2 ;;
    *) usage ;;
  esac
done
wanted() {
  [[ " ${skip[*]} " != *" $1 "* ]] && { [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]; }
}

suite() {
  # Node.js and npm for the page tests (Node.js 18.16 or later; a machine that has one keeps it).
  command -v npm >/dev/null || tools/install_packages.sh tools/packages_node.txt
  tools/setup.sh
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 "${select[@]}"
}

packages() { tools/test_packages.sh; }

sanitizers() {
  tools/install_packages.sh tools/packages.txt tools/packages_test.txt
  [ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DSANITIZE=ON
  cmake --build build-asan
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan -L 'unit|integration' \
    --output-on-failure --parallel "$(nproc)" --timeout 600 "${select[@]}"
}

windows() { tools/test_windows.sh "${select[@]}"; }

fuzz() {
  tools/install_packages.sh tools/packages.txt tools/packages_test.txt
  tools/fuzz.sh 10
}

# The Windows and fuzz legs' builds need nothing of the other legs': with every package in place
# they start at once, at the lowest priority, and take what the others leave of the cores (the
# suite's and the sanitizers' test runs wait on services, browsers and the network much of the
# time). Their leg waits for its build and shows its log when it failed.
lists=(tools/packages.txt tools/packages_test.txt)
wanted windows && lists+=(tools/packages_windows.txt)
tools/install_packages.sh "${lists[@]}"
prebuild_log=$(mktemp -d)
declare -A prebuild_pid=()
trap 'kill "${prebuild_pid[@]}" 2>/dev/null || true; rm -rf "$prebuild_log"' EXIT
wanted windows && { nice -n 19 tools/test_windows.sh --build-only >"$prebuild_log/windows" 2>&1 &
  prebuild_pid[windows]=$!; }
wanted fuzz && { nice -n 19 tools/fuzz.sh --build-only >"$prebuild_log/fuzz" 2>&1 &
  prebuild_pid[fuzz]=$!; }
await_prebuild() {  # LEG
  [ -n "${prebuild_pid[$1]:-}" ] || return 0
  wait "${prebuild_pid[$1]}" || { cat "$prebuild_log/$1"; echo "The $1 leg's build failed."; exit 1; }
}

report=()
for leg in "${legs[@]}"; do
  wanted "$leg" || continue
  start=$SECONDS
  echo "== $leg"
  await_prebuild "$leg"
  "$leg"
  report+=("$leg: $((SECONDS - start)) s")
  echo "== $leg passed in $((SECONDS - start)) s"
done
echo "Passed: ${report[*]:-no leg}; $SECONDS s in all."
