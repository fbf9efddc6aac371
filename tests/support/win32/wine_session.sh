#!/usr/bin/env bash
# What the Windows tests run in, kept in WINE_DIR (build-win64/wine), for CTest's fixture
# wine_session and the build:
#   template  a Wine prefix made once (wineboot under the zh_CN locale, whose ANSI code page is
#             936), the prefix every session starts from and test discovery runs in; with the
#             private locales (WINE_DIR/locales) it needs.
#   start     a fresh session: the template copied to a prefix of its own (booted again, as after
#             a restart: Wine's services start on demand only then), its home, a private Xvfb
#             with one 1920 x 1080 screen, and four step services on ephemeral loopback ports:
#             "ours" and "gui" present a certificate of the authority the build carries
#             (TLS_DIR), "foreign" one of another authority, "wrong_name" one of a test authority
#             for a name that is not the host's. What the tests read is left in
#             WINE_DIR/session/env, which tools/wine_run.sh and wine_test_env.sh source.
#   stop      stops all of it and removes the session.
# Usage: wine_session.sh template WINE_DIR
#        wine_session.sh start WINE_DIR LINUX_BUILD_DIR TLS_DIR
#        wine_session.sh stop WINE_DIR
set -euo pipefail
tools=$(realpath "$(dirname "$0")/../../../tools")
# shellcheck source=tools/lib/certificates.sh
source "$tools/lib/certificates.sh"
# shellcheck source=tools/lib/step_service.sh
source "$tools/lib/step_service.sh"
# shellcheck source=tools/lib/xvfb.sh
source "$tools/lib/xvfb.sh"

command=$1 wine_dir=$(realpath -m "$2")
session=$wine_dir/session
wine=/usr/lib/wine/wine64

# The environment of Wine in WINE_DIR with PREFIX; Wine's background processes get no terminal of
# ours, so none keeps CTest waiting for a test's output.
wine_environment() {  # PREFIX
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
  export LOCPATH=$wine_dir/locales
  # Quietly: this shell cannot take the locale itself (LOCPATH was not there at its start).
  export LC_ALL=zh_CN.UTF-8 2>/dev/null
  export WINEPREFIX=$1 HOME=$wine_dir/home WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

make_template() {
  [ -e "$wine_dir/template/.made" ] && return 0
  "$tools/private_locales.sh" "$wine_dir/locales" zh_CN.UTF-8 en_US.UTF-8
  rm -rf "${wine_dir:?}/template" "${wine_dir:?}/home"
  mkdir -p "$wine_dir/template" "$wine_dir/home/Documents"
  (
    wine_environment "$wine_dir/template"
    start_xvfb "$wine_dir/xvfb"
    trap stop_xvfb EXIT
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k
    wineserver -w
  )
  touch "$wine_dir/template/.made"
}

stop_session() {
  [ -d "$session" ] || return 0
  if [ -f "$session/pids" ]; then
    while read -r pid; do stop_step_service "$pid"; done <"$session/pids"
  fi
  if [ -d "$session/prefix" ]; then WINEPREFIX=$session/prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$session" "${wine_dir:?}/home"
}

port_ours="" port_foreign="" port_wrong_name="" port_gui=""
start_service() {  # NAME CERT_DIR; sets port_NAME
  local name=$1 certs=$2 db=$session/$1.db
  # Three accounts of one password: the command line's --all needs several.
  for account in windows-test windows-test-2 windows-test-3; do
    printf 'windows-test-password\n' |
      "$linux_build/bin/step-service" account add "$account" --db "$db" >/dev/null
  done
  start_step_service "$session/$name.log" "$session/$name.port" \
    "$linux_build/bin/step-service" serve --listen 127.0.0.1:0 --cert "$certs/server.pem" \
    --key "$certs/server.key" --db "$db" --port-file "$session/$name.port"
  echo "$step_service_pid" >>"$session/pids"
  printf -v "port_$name" '%s' "$step_service_port"
}

start_session() {
  linux_build=$(realpath "$1")
  local tls=$2
  stop_session
  make_template
  mkdir -p "$session" "$wine_dir/home/Documents"
  WINEPREFIX=$wine_dir/template wineserver -w 2>/dev/null || true
  cp -a "$wine_dir/template" "$session/prefix"

  "$tools/make_certs.sh" "$session/foreign"
  make_certificate_authority "$session/wrong_name" "test authority" 2
  make_server_certificate "$session/wrong_name" "DNS:wrong.invalid" 2
  start_service ours "$tls"
  start_service foreign "$session/foreign"
  start_service wrong_name "$session/wrong_name"
  start_service gui "$tls"  # the submission through the program's windows alone
  start_xvfb "$session/xvfb"
  echo "$xvfb_pid" >>"$session/pids"

  cat >"$session/env" <<ENV
export LOCPATH='$wine_dir/locales'
# Quietly: a shell that sources this cannot take the locale itself; its children do.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
export WINEPREFIX='$session/prefix' HOME='$wine_dir/home' WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY='$DISPLAY'
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
export STEP_SERVICE_TEST_ACCOUNT=windows-test STEP_SERVICE_TEST_PASSWORD=windows-test-password
export STEP_SERVICE_TEST_PORT=$port_ours STEP_SERVICE_FOREIGN_PORT=$port_foreign
export STEP_SERVICE_FOREIGN_CA='Z:$session/foreign/ca.pem'
export STEP_SERVICE_WRONG_NAME_PORT=$port_wrong_name
export STEP_SERVICE_WRONG_NAME_CA='Z:$session/wrong_name/ca.pem'
export STEP_SERVICE_GUI_PORT=$port_gui STEP_SERVICE_GUI_DB='$session/gui.db'
export LINUX_BUILD_DIR='$linux_build'
ENV
  # The persistent server first, so that Wine's background processes do not hold a test's
  # output open; then the boot of a restarted prefix.
  (
    wine_environment "$session/prefix"
    wineserver -p </dev/null >/dev/null 2>&1
    "$wine" wineboot </dev/null >/dev/null 2>&1
  )
  echo "Wine session in $session: display $DISPLAY, step services on ports $port_ours" \
    "$port_foreign $port_wrong_name $port_gui"
}

case "$command" in
  template) make_template ;;
  start) start_session "$3" "$4" ;;
  stop) stop_session ;;
  *)
    echo "usage: $0 template|start|stop WINE_DIR [LINUX_BUILD_DIR TLS_DIR]" >&2
    exit 2
    ;;
esac
