#!/usr/bin/env bash
# Runs the end-to-end release check test against a local HTTPS server on 127.0.0.1:443.
# Debian's libcurl trusts only the system bundle, so the test runs in a private mount namespace in
# which that bundle also holds a throwaway test authority; nothing outside the namespace sees it.
# A private network namespace keeps every packet on its own loopback and port 443 free of other
# programs. Exits with 77 (skipped) where the rights for the namespaces or port 443 are missing.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
bundle=/etc/ssl/certs/ca-certificates.crt

if [ -z "${GLOWSTACK_TEST_NAMESPACE:-}" ]; then
    if ! unshare --mount --net --propagation private true 2>/dev/null; then
        echo "skipped: no rights for private mount and network namespaces (unshare --mount --net)"
        exit 77
    fi
    export GLOWSTACK_TEST_NAMESPACE=1
    exec unshare --mount --net --propagation private -- "$0" "$@"
fi

if ! ip link set lo up; then
    echo "skipped: cannot bring up the loopback of the private network namespace"
    exit 77
fi

work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cd "$work"
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Glowstack Test Authority" 2>/dev/null
openssl req "${key[@]}" -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.pem 2>/dev/null
openssl req -x509 "${key[@]}" -keyout rogue.key -out rogue.pem -days 2 -subj "/CN=127.0.0.2" \
    -addext "subjectAltName=IP:127.0.0.2" 2>/dev/null

if [ ! -f "$bundle" ]; then
    echo "skipped: no system certificate bundle at $bundle"
    exit 77
fi
cat "$bundle" ca.pem > bundle.pem
if ! mount --bind bundle.pem "$bundle"; then
    echo "skipped: cannot bind-mount the test authority over $bundle"
    exit 77
fi

python3 "$here/release_server.py" "$work" &
server=$!
for _ in $(seq 100); do
    [ -f ready ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        wait "$server" && status=0 || status=$?
        server=""
        if [ "$status" -eq 77 ]; then echo "skipped: no rights to listen on port 443"; exit 77; fi
        echo "the test server did not start"; exit 1
    fi
    sleep 0.1
done
[ -f ready ] || { echo "the test server did not start in time"; exit 1; }

status=0
GLOWSTACK_TEST_RELEASE_SERVER=1 "$program" || status=$?
exit "$status"
