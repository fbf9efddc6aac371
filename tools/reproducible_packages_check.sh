#!/usr/bin/env bash
# Two builds of the same sources give byte-identical .debs: builds the packaged programs and both
# .debs a second time and compares them with those of BUILD_DIR, made from this working tree.
# The second build differs from the first as two builders' would: another path (a copy of the
# working tree in WORK_DIR), files dated now rather than at checkout, another time, time zone and
# locale. Everything in the packages is compiled again: packing the first build's programs a
# second time would show nothing about the programs, and a compiler cache would hand back the
# first build's objects. Only the packaged programs are built, not the tests (about 170 CPU
# seconds). Both builds pack under umask 022 as dpkg-buildpackage does: CPack writes the umask
# into the .debs' ar headers. Usage: tools/reproducible_packages_check.sh BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
build=$(realpath "$1")
mkdir -p "$2/src"
work=$(realpath "$2")
umask 022
start=$SECONDS

# The working tree as git sees it (tracked and new files, not ignored ones), dated now.
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  tar -C "$source_dir" --null --ignore-failed-read -T - -cf - | tar -x --touch -C "$work/src"

# The first build's settings that reach the packages; its packing took the date of the last
# commit from git, which the copy lacks.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
export TZ=Asia/Shanghai LC_ALL=C.UTF-8
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
  -DSTEP_SERVICE_HOST="$(setting STEP_SERVICE_HOST)" \
  -DSTEP_SERVICE_INSTALLED_CA="$(setting STEP_SERVICE_INSTALLED_CA)" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$work/configure.log"
nice cmake --build "$work/build" --target update-steps-packaged step-service package_files \
  >"$work/build.log" || { tail -50 "$work/build.log"; exit 1; }
(cd "$work/build" && cpack --config CPackConfig.cmake >"$work/cpack.log")

# What differs between two .debs: their members, file lists, control files and files.
explain() {
  local name=$1 diff_dir=$work/diff/$1 side deb
  for side in first second; do
    deb=$build/$name
    [ "$side" = first ] || deb=$work/build/$name
    mkdir -p "$diff_dir/$side/data" "$diff_dir/$side/control"
    (cd "$diff_dir/$side" && ar x "$deb" && ar tv "$deb" >members && tar -tvf data.tar.* >files &&
      tar -xf data.tar.* -C data && tar -xf control.tar.* -C control)
  done
  (cd "$diff_dir" && diff first/members second/members; diff first/files second/files;
    diff -r first/control second/control; diff -r first/data second/data) || true
}

different=0
for deb in "$work"/build/*.deb; do
  name=$(basename "$deb")
  if cmp -s "$build/$name" "$deb"; then
    echo "$name: the second build's is byte for byte the first's ($(sha256sum <"$deb" | cut -c1-16))"
  else
    echo "$name: the second build's differs from the first's:"
    explain "$name"
    different=1
  fi
done
echo "Second build: $((SECONDS - start)) s"
exit "$different"
