# Starting a private X server (sourced, not run): one 1920 x 1080 screen on a display number it
# picks itself, so tests running at once never share one.
# shellcheck shell=bash

# start_xvfb DIR: starts Xvfb in the background (its display number in DIR/display, no terminal
# of ours held), waits up to 10 s for it to take a client and exports DISPLAY. Sets xvfb_pid.
# Returns 1 when it did not start. The server never resets: by default an X server starts over
# when its last client goes, and refuses connections meanwhile (a program that looks for the
# display before Qt connects is such a last client).
start_xvfb() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" </dev/null \
    >/dev/null 2>&1 &
  xvfb_pid=$!
  local ready=""
  for _ in $(seq 100); do
    # The number comes when the server listens; a client it takes is the proof that counts.
    if [ -s "$dir/display" ] && xdpyinfo -display ":$(cat "$dir/display")" >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "Xvfb did not start." >&2
    kill "$xvfb_pid" 2>/dev/null
    return 1
  fi
  DISPLAY=":$(cat "$dir/display")"
  export DISPLAY
}

# stop_xvfb: stops the X server start_xvfb started, if it runs.
stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
