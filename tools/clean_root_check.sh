#!/usr/bin/env bash
# The checks in a clean Debian 12 root; tools/test_packages.sh runs this as mmdebstrap's
# customize hook. Both .debs install with apt; the service's package made its user, its state
# folder and its certificates; the service runs (started directly: a chroot has no systemd) in a
# network namespace of its own, so port 8443 is never the host's; an account is added; one
# submission from the packaged utility on Xvfb (tools/headless_submit.sh) is recorded; both
# packages then remove (the service's state stays) and purge (state and certificates go) cleanly.
# Usage: tools/clean_root_check.sh ROOT DEB_DIR SCREENSHOT_DIR   (DEB_DIR is a path in ROOT)
set -euo pipefail
tools=$(dirname "$(realpath "$0")")
# shellcheck source=tools/lib/step_service.sh
source "$tools/lib/step_service.sh"
# shellcheck source=tools/lib/xvfb.sh
source "$tools/lib/xvfb.sh"
fail() { echo "clean root: $*" >&2; exit 1; }

account=tester password=clean-root-password steps=12345
store=/var/lib/step-service/steps.db

# The part that runs the programs, inside its own network namespace: ROOT SCREENSHOT_DIR.
if [ "${1:-}" = --live ]; then
  root=$2 shots=$3
  as_service() { chroot --userspec=step-service:step-service "$root" "$@"; }
  pids=()
  # shellcheck disable=SC2317  # called by the trap
  stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait
  }
  trap stop_all EXIT
  ip link set lo up

  # Not through as_service: a function in the background is a subshell of its own, and stopping
  # that would leave the service running. The port file is /tmp/service.port inside the root.
  start_step_service "$root/tmp/service.log" "$root/tmp/service.port" \
    chroot --userspec=step-service:step-service "$root" step-service serve \
    --listen 127.0.0.1:8443 --cert /etc/step-service/server.pem \
    --key /etc/step-service/server.key --db "$store" --port-file /tmp/service.port ||
    fail "the packaged step-service did not start"
  pids+=("$step_service_pid")
  printf '%s\n' "$password" | as_service step-service account add "$account" --db "$store"

  start_xvfb "$root/tmp/xvfb" || fail "Xvfb did not start"
  pids+=("$xvfb_pid")

  # The packaged utility as the root's user, with the home headless_submit.sh hands it.
  chroot "$root" adduser --disabled-password --gecos "" --quiet "$account"
  chroot "$root" install -d -m 0700 -o "$account" -g "$account" "/home/$account/.runtime"
  cat >"$root/tmp/update-steps-in-root" <<WRAPPER
#!/bin/sh
exec chroot --userspec=$account:$account "$root" env HOME="\${HOME#"$root"}" \
  XDG_RUNTIME_DIR="\${XDG_RUNTIME_DIR#"$root"}" /usr/bin/update-steps
WRAPPER
  chmod +x "$root/tmp/update-steps-in-root"
  "$tools/headless_submit.sh" "$root/tmp/update-steps-in-root" "$root/home/$account" \
    "$shots/clean-root.png" "$account" "$password" "$steps" || fail "the submission failed"
  echo "The service's log:"
  cat "$root/tmp/service.log"

  recorded=$(as_service step-service steps "$account" --db "$store")
  echo "Recorded in the clean root: $recorded"
  grep -qP "^\S+\t$steps\t" <<<"$recorded" || fail "the service did not record $steps steps"
  grep -q "$account" "$root/home/$account/Documents/Vormeth/user.ini" ||
    fail "the utility wrote no user.ini"
  exit 0
fi

root=$1 deb_dir=$2 shots=$3
in_root() { chroot "$root" "$@"; }

echo "Installing the packages with apt in the clean root"
in_root sh -c "cd '$deb_dir' && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends ./*.deb" >"$root/tmp/apt.log" ||
  { cat "$root/tmp/apt.log"; fail "apt-get install ./*.deb failed"; }
installed_files=$(in_root dpkg -L update-steps step-service)

in_root getent passwd step-service >/dev/null || fail "no user step-service"
[ "$(in_root stat -c '%a %U' /var/lib/step-service)" = "700 step-service" ] ||
  fail "/var/lib/step-service is not 0700 and step-service's"
for file in ca.pem server.pem server.key; do
  [ -s "$root/etc/step-service/$file" ] || fail "no /etc/step-service/$file"
done
[ "$(ls "$root/etc/step-service")" = "$(printf 'ca.pem\nserver.key\nserver.pem')" ] ||
  fail "/etc/step-service holds more than the certificates: $(ls -A "$root/etc/step-service")"
in_root openssl verify -CAfile /etc/step-service/ca.pem /etc/step-service/server.pem >/dev/null ||
  fail "the server certificate is not the local authority's"
for address in 127.0.0.1 ::1; do
  in_root openssl x509 -in /etc/step-service/server.pem -noout -checkip "$address" |
    grep -q "does match" || fail "the server certificate does not cover $address"
done
in_root openssl x509 -in /etc/step-service/server.pem -noout -checkhost localhost |
  grep -q "does match" || fail "the server certificate does not cover localhost"

unshare --net "$0" --live "$root" "$shots"
# Nothing started there may outlive the checks (it would hold the root mmdebstrap removes).
for process in /proc/[0-9]*; do
  if [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ]; then
    command=$(tr '\0' ' ' <"$process/cmdline")
    kill -9 "${process#/proc/}"
    fail "a process still ran in the root: $command"
  fi
done

echo "Removing the packages"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q update-steps step-service \
  >"$root/tmp/apt.log" || { cat "$root/tmp/apt.log"; fail "apt-get remove failed"; }
while read -r file; do
  [ "$file" != /etc/update-steps/service.ini ] || continue  # a conffile: kept until the purge
  [ -d "$root$file" ] || [ ! -e "$root$file" ] || fail "removal left $file"
done <<<"$installed_files"
if [ ! -e "$root/var/lib/step-service/steps.db" ] || [ ! -e "$root/etc/step-service/ca.pem" ]; then
  fail "removal (not purge) took the service's state or certificates"
fi

[ -e "$root/etc/update-steps/service.ini" ] ||
  fail "removal (not purge) took the administrator's /etc/update-steps/service.ini"

# Both are purged by dpkg, as apt no longer knows a package that came from a file.
in_root dpkg --purge update-steps step-service >"$root/tmp/apt.log" ||
  { cat "$root/tmp/apt.log"; fail "dpkg --purge failed"; }
if [ -e "$root/var/lib/step-service" ] || [ -e "$root/etc/step-service" ]; then
  fail "purge left the service's state or certificates"
fi
[ ! -e "$root/etc/update-steps" ] || fail "purge left /etc/update-steps"
[ -z "$(in_root dpkg --audit)" ] || fail "dpkg reports half-installed packages"
echo "Clean root: installed, submitted, removed and purged."
