# Making a certificate authority and a server certificate it signs, with the openssl command
# (sourced, not run). Keys are P-256; files are written where the caller says.
# shellcheck shell=bash

# make_certificate_authority DIR SUBJECT DAYS: DIR/ca.pem and its key DIR/ca.key (0600), an
# authority that signs server certificates and nothing below them.
make_certificate_authority() {
  local dir=$1 subject=$2 days=$3
  mkdir -p "$dir"
  openssl req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" -days "$days" -sha256 -subj "/CN=$subject" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null || return 1
  chmod 600 "$dir/ca.key"
}

# make_server_certificate DIR NAMES DAYS: DIR/server.pem and DIR/server.key (0600) for the
# subject alternative NAMES (e.g. IP:127.0.0.1,DNS:localhost; the first DNS name is also the
# common name), signed by the authority in DIR.
make_server_certificate() {
  local dir=$1 names=$2 days=$3 common
  common=$(tr ',' '\n' <<<"$names" | sed -n 's/^DNS://p' | head -n 1)
  openssl req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
    -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=${common:-server}" \
    2>/dev/null || return 1
  printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectAltName=$names" >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -CAcreateserial -out "$dir/server.pem" -days "$days" -sha256 -extfile "$dir/server.ext" \
    2>/dev/null || return 1
  chmod 600 "$dir/server.key"
  rm -f "$dir/server.csr" "$dir/server.ext" "$dir/ca.srl"
}
