#!/usr/bin/env bash
# The Linux packages: builds both .debs (build/update-steps_*_amd64.deb, build/step-service_*),
# runs desktop-file-validate, appstreamcli and lintian on them, then installs them into a clean
# Debian 12 root made here with mmdebstrap (packages from the usual registry, downloaded once and
# gone with the root) and checks there that they work together and remove cleanly
# (tools/clean_root_check.sh); meanwhile a second build checks that the .debs are reproducible
# (tools/reproducible_packages_check.sh). Installs what is missing and builds build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
umask 022  # as dpkg-buildpackage, which the second build does too

tools/setup.sh --target package
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
debs=()
for name in update-steps step-service; do
  deb=build/${name}_${version}_amd64.deb
  debs+=("$(realpath "$deb")")
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  dpkg-deb -f "$deb" Depends | sed 's/^/  Depends: /'
done

# Everything made from here on lives in scratch and goes at the end, on failure too.
scratch=$(mktemp -d /tmp/test_packages.XXXXXX)
chmod 755 "$scratch"  # apt's download user must reach the root made inside
second_build=
# shellcheck disable=SC2317  # called by the trap
clean_up() {
  # The second build runs in a session of its own: stop it with everything it started.
  if [ -n "$second_build" ]; then kill -- "-$second_build" 2>/dev/null || true; fi
  wait
  rm -rf --one-file-system "$scratch"
}
trap clean_up EXIT
trap 'exit 1' INT TERM  # so that the clean-up runs on those too

# The validators look at the files as packaged.
dpkg-deb -x "${debs[0]}" "$scratch/update-steps"
desktop-file-validate "$scratch/update-steps/usr/share/applications/update-steps.desktop"
appstreamcli validate --no-net "$scratch"/update-steps/usr/share/metainfo/*.metainfo.xml
# Hardening that lintian reports as mere information is a failure here too; the shipped
# copyright must parse as the machine-readable format (DEP-5).
lintian_report=$(lintian --fail-on error --display-info "${debs[@]}") ||
  { echo "$lintian_report"; exit 1; }
echo "$lintian_report"
if grep -E 'hardening-no-(bindnow|fortify-functions|pie|relro)' <<<"$lintian_report"; then
  echo "lintian: the programs are built without Debian's hardening flags" >&2
  exit 1
fi
/usr/bin/python3 -c 'import sys, debian.copyright as c; c.Copyright(open(sys.argv[1]), strict=True)' \
  "$scratch/update-steps/usr/share/doc/update-steps/copyright"
echo "Validators: no errors."

# The second build, niced, runs while the clean root is made and used (mostly downloads and dpkg).
setsid tools/reproducible_packages_check.sh build "$scratch/second-build" \
  >"$scratch/second-build.log" 2>&1 &
second_build=$!

# The clean root: Debian 12 with apt and nothing else; its customize hook installs the .debs and
# runs the checks while mmdebstrap has the root's /proc and /dev mounted. The target /dev/null
# keeps nothing: mmdebstrap removes the root (in scratch) when the hook ends. The hook itself
# always succeeds and leaves its verdict in a file, since mmdebstrap 1.3 can hang on a failed
# hook instead of ending.
root_start=$SECONDS
mkdir "$scratch/debs"
cp "${debs[@]}" "$scratch/debs/"
TMPDIR=$scratch mmdebstrap --variant=apt --dpkgopt=force-unsafe-io --quiet \
  --customize-hook="copy-in $scratch/debs /tmp" \
  --customize-hook="$PWD/tools/clean_root_check.sh \"\$1\" /tmp/debs $PWD/build/screenshots \
    >$scratch/check.log 2>&1 && touch $scratch/passed; true" \
  bookworm /dev/null \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"
cat "$scratch/check.log"
[ -e "$scratch/passed" ] || { echo "The clean-root test failed." >&2; exit 1; }
echo "Clean-root test: $((SECONDS - root_start)) s"

reproducible=0
wait "$second_build" || reproducible=$?
second_build=
cat "$scratch/second-build.log"
[ "$reproducible" = 0 ] || { echo "The .debs are not reproducible." >&2; exit 1; }
echo "Packages leg: $((SECONDS - start)) s"
