#!/usr/bin/env bash
# The Windows leg: installs what is missing, cross-builds build-win64/ (everything, tested) and
# build-win32/ (the program, compiled only: these machines run no 32-bit code), and runs the
# Windows tests with CTest under Wine: unit, integration and window suites, the program through
# its windows and on the command line, and the installer. CTest's fixture wine_session gives them
# a throw-away prefix and home made from the build's template, a private Xvfb and step services
# running natively on loopback (tests/support/win32/wine_session.sh). The code-page-sensitive
# suites run once more with an English locale. Needs build/bin/step-service, as the reference
# for the windows' pixels build/bin/update-steps, and the Linux settings reader that the
# settings files' comparison runs, build/tests/profile_cases_read (all built when missing).
# Usage: tools/test_windows.sh [CTEST_OPTION...]   (e.g. -R Toolkit: only the tests it matches)
#        tools/test_windows.sh --build-only   (the two cross-builds alone)
set -euo pipefail
cd "$(dirname "$0")/.."
leg_start=$SECONDS

tools/install_packages.sh tools/packages.txt tools/packages_test.txt tools/packages_windows.txt

# Release builds: no debug information, which costs the cross linker most of its time.
for arch in x86_64:win64 i686:win32; do
  dir=build-${arch#*:}
  [ -f "$dir/build.ninja" ] ||
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-${arch%:*}.cmake" \
      -DCMAKE_BUILD_TYPE=Release
done
cmake --build build-win64
cmake --build build-win32 --target update-steps
file build-win64/bin/update-steps.exe build-win32/bin/update-steps.exe
[ "${1:-}" != --build-only ] || exit 0

# The Linux programs the leg uses (nothing to do when they are built).
tools/setup.sh --target step-service --target update-steps --target profile_cases_read

# A CTEST_OPTION given later (--no-tests=ignore with a pattern) takes the place of the default.
ctest --test-dir build-win64 --output-on-failure --parallel 2 --timeout 300 --no-tests=error "$@"
echo "Windows leg (builds and tests): $((SECONDS - leg_start)) s"
