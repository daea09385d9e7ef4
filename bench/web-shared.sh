#!/usr/bin/env bash
# Durable registrations per second with two crossrace-web instances on one
# PostgreSQL database beside one instance on SQLite, in the same run. The
# SQLite instance and the first PostgreSQL one run on cores 0 and 1, the
# second on 4 and 5 (as on machines of their own), PostgreSQL (durable: fsync
# on) on 2 and 3, the load on the rest. $1: the build folder.
set -euo pipefail
build="${1:-build/release}"
cd "$(dirname "$0")/.."
server="$build/server/web/crossrace-web"
load="$build/bench/web/web_shared_load"
if [ ! -x "$server" ] || [ ! -x "$load" ]; then
  echo "web-shared.sh: build $server and $load first" >&2
  exit 1
fi
cpus=$(nproc)
if [ "$cpus" -lt 7 ]; then
  echo "web-shared.sh: $cpus cores; the instances need two each, PostgreSQL two and the load one more" >&2
  exit 1
fi
dir="$(mktemp -d /tmp/crossrace-bench-pg-XXXXXX)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
trap 'scripts/private-postgres stop "$dir" || true; rm -rf "$dir"' EXIT
url="$(taskset -c 2,3 scripts/private-postgres start "$dir" "$port")"
export PGPASSFILE="$dir/pgpass"
taskset -c "6-$((cpus - 1))" "$load" --server "$server" --pg-url "$url" --web-cpus 0,1/4,5 --connections 64 \
  --seconds 3
