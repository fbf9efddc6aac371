#!/bin/sh
# Makes the standby of the step service's PostgreSQL pair the primary, after the primary died.
# It will have no standby of its own until the old primary is rebuilt as one, so first it stops
# waiting for one (or every commit would hang), then it leaves recovery.
# Usage, as the server's user: promote-standby.sh DATA_DIR [psql connection options...]
#   e.g. sudo -u postgres promote-standby.sh /var/lib/postgresql/15/main
set -eu
data=${1:?usage: promote-standby.sh DATA_DIR [psql connection options...]}
shift
bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
psql -X -q -v ON_ERROR_STOP=1 "$@" -d postgres \
  -c "ALTER SYSTEM SET synchronous_standby_names = ''" -c "SELECT pg_reload_conf()"
"$bin/pg_ctl" promote -w -t 30 -D "$data"
