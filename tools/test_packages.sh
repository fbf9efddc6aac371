#!/usr/bin/env bash
# The Linux packages: builds both .debs (build/update-steps_*_amd64.deb, build/step-service_*),
# runs desktop-file-validate, appstreamcli and lintian on them, then installs them into a clean
# Debian 12 root made here with mmdebstrap (packages from the usual registry, downloaded once and
# gone with the root) and checks there that they work together and remove cleanly
# (tools/clean_root_check.sh). Installs what is missing and builds build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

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
trap 'rm -rf --one-file-system "$scratch"' EXIT

# The validators look at the files as packaged.
dpkg-deb -x "${debs[0]}" "$scratch/update-steps"
desktop-file-validate "$scratch/update-steps/usr/share/applications/update-steps.desktop"
appstreamcli validate --no-net "$scratch"/update-steps/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error "${debs[@]}"
echo "Validators: no errors."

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
echo "Clean-root test: $((SECONDS - root_start)) s; packages leg: $((SECONDS - start)) s"
