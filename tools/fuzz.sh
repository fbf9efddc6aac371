#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (Clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded time on a scratch copy
# of its seed corpus, so the committed seeds stay as they are; as many targets at once as there
# are cores. A crash, leak, undefined behaviour or an input slower than the time-out stops that
# target; its input lands in build-fuzz/findings/ and the script fails once every target has run.
# Usage: tools/fuzz.sh [SECONDS_PER_TARGET (default 10)] [TARGET...(default: all)]
#        tools/fuzz.sh --build-only   (builds build-fuzz/ and runs nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=""
[ "${1:-}" = --build-only ] && build_only=1 && shift

seconds=${1:-10}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBUILD_FUZZERS=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build-fuzz --target fuzzers
[ -z "$build_only" ] || exit 0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/findings build-fuzz/logs
# Runs one target on its copy of the seeds; its log and its outcome (ok or FAILED) are left in
# build-fuzz/logs/TARGET.log and $scratch/TARGET.outcome.
fuzz_target() {  # TARGET
  local target=$1 timeout=10 outcome=ok
  # The JSON engine stops a script after 2 s on its own; an input may run several scripts.
  [ "$target" = json_document_fuzz ] && timeout=30
  cp -r "tests/fuzz/corpus/$target" "$scratch/$target"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
    "$scratch/$target" >"build-fuzz/logs/$target.log" 2>&1 || outcome=FAILED
  echo "$outcome" >"$scratch/$target.outcome"
}
# One target per core at a time; the reports follow in the targets' order.
start=$SECONDS
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz_target "$target" &
done
wait
failed=()
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target.log
  outcome=$(cat "$scratch/$target.outcome" 2>/dev/null || echo FAILED)
  [ "$outcome" = ok ] || failed+=("$target")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  echo "fuzz $target: $outcome, ${runs:-?} runs in ${seconds} s, ${coverage:-no coverage line}"
  [ "$outcome" = ok ] || tail -n 40 "$log"
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed, in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in build-fuzz/findings/, logs in build-fuzz/logs/)"
  exit 1
fi
