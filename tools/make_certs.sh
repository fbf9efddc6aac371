#!/usr/bin/env bash
# Makes a local certificate authority and a server certificate for 127.0.0.1, ::1 and localhost,
# signed by it, in DIR: ca.pem (the authority clients trust), server.pem, server.key.
# Does nothing when all three exist already. Usage: tools/make_certs.sh DIR
# (The step-service package carries it as make-certs, with lib/certificates.sh beside it.)
set -euo pipefail
# shellcheck source=tools/lib/certificates.sh
source "$(dirname "$(realpath "$0")")/lib/certificates.sh"

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
if [ -s "$dir/ca.pem" ] && [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ]; then
  exit 0
fi
mkdir -p "$dir"

# Everything is made in a scratch folder and moved in at the end, so an interrupted run
# never leaves a key without its certificate.
work=$(mktemp -d "$dir/.make_certs.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_certificate_authority "$work" "step-service local authority" 3650
make_server_certificate "$work" "IP:127.0.0.1,IP:::1,DNS:localhost" 825

# The authority's key is not kept: nothing else is ever signed with it.
mv "$work/server.key" "$dir/server.key"
mv "$work/server.pem" "$dir/server.pem"
mv "$work/ca.pem" "$dir/ca.pem"
