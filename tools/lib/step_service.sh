# Starting a step service in the background and waiting until it listens (sourced, not run).
# shellcheck shell=bash
# shellcheck disable=SC2034  # step_service_pid and step_service_port are for the caller

# start_step_service LOG PORT_FILE COMMAND...
# Runs COMMAND (a `step-service serve ... --port-file PORT_FILE`, as COMMAND sees the file) in the
# background, its output in LOG and no terminal of ours held, and waits up to 10 s for the port
# file. Sets step_service_pid and step_service_port. On failure says why on standard error (with
# the log), stops the service and returns 1.
start_step_service() {
  local log=$1 port_file=$2
  shift 2
  rm -f "$port_file"
  "$@" </dev/null >"$log" 2>&1 &
  step_service_pid=$!
  step_service_port=""
  for _ in $(seq 100); do
    if [ -s "$port_file" ]; then
      step_service_port=$(cat "$port_file")
      return 0
    fi
    process_runs "$step_service_pid" || break
    sleep 0.1
  done
  echo "step-service did not start listening within 10 s:" >&2
  cat "$log" >&2
  stop_step_service "$step_service_pid"
  return 1
}

# stop_step_service PID: SIGTERM, then SIGKILL after 10 s; nothing when it has ended already.
# The service need not be this shell's child (a fixture started it).
stop_step_service() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    process_runs "$pid" || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Whether PID runs: a process that has ended but is not yet reaped by its parent does not.
process_runs() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
