#!/usr/bin/env bash
# The relay under load beside a bare ENet forwarder, each pinned to one core:
# N clients in rooms of four, one small event per client per second.
# Then the same clients at RELAY_BENCH_STRESS_RATE (4) events a second, where
# the servers are the bottleneck, for the ratio of what each delivers.
# bench/relay.sh BUILD_DIR; RELAY_BENCH_CLIENTS (20000) and RELAY_BENCH_SECONDS
# (10) change the load and the measured time.
set -euo pipefail
build="${1:-build/release}"
clients="${RELAY_BENCH_CLIENTS:-20000}"
seconds="${RELAY_BENCH_SECONDS:-10}"
stress="${RELAY_BENCH_STRESS_RATE:-4}"
ports=$(( (clients + 3999) / 4000 ))
core=$(( $(nproc) - 1 ))
relay="$build/server/relay/crossrace-relay"
bare="$build/bench/relay/relay_bare_forwarder"
loadgen="$build/bench/relay/relay_loadgen"
for b in "$relay" "$bare" "$loadgen"; do
  [ -x "$b" ] || { echo "relay.sh: $b is not built" >&2; exit 1; }
done
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server pinned to $core, waits for its start line, sets $server and $port.
start() {
  local out="$work/start-$1"
  shift
  taskset -c "$core" "$@" >"$out" 2>"$out.err" &
  server=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$out" 2>/dev/null && break
    sleep 0.05
  done
  port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$out")
  [ -n "$port" ] || { echo "relay.sh: $1 did not start" >&2; cat "$out.err" >&2; exit 1; }
}
stop() { kill "$server"; wait "$server" 2>/dev/null || true; server=""; }

# run NAME RATE: the relay, then the bare forwarder, each under the same load.
run() {
  local name=$1 rate=$2
  start relay "$relay" --listen 127.0.0.1:0 --ports "$ports" --no-token-check --quiet
  "$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds "$seconds" --rate "$rate" \
    --server-pid "$server" --figures "$work/$name-relay" --label "crossrace-relay" || status=1
  stop
  start bare "$bare" --listen 127.0.0.1:0 --ports "$ports"
  "$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds "$seconds" --rate "$rate" --bare \
    --server-pid "$server" --figures "$work/$name-bare" --label "bare ENet forwarder" || status=1
  stop
}
get() { sed -n "s/^$2=//p" "$work/$1"; }

status=0
echo "== $clients clients in rooms of four on $ports ports, 1 event per client per second, servers on core $core, $seconds s measured"
run steady 1
echo "== the same clients at $stress events per client per second: what each delivers when it is the bottleneck"
run stress "$stress"

awk -v re="$(get stress-relay events_per_s)" -v be="$(get stress-bare events_per_s)" \
    -v rp="$(get steady-relay p99_ms)" -v n="$(get steady-relay clients)" -v want="$clients" 'BEGIN {
  ratio = (be > 0 ? re / be : 0)
  printf "relay / bare forwarder, events delivered per second under stress: %.2f\n", ratio
  printf "goals: %d clients on one core: %s; p99 %.2f ms < 5 ms: %s; relay >= 0.70 of the forwarder: %s\n", want,
         (n == want ? "met" : "NOT met"), rp, (rp < 5 ? "met" : "NOT met"), (ratio >= 0.7 ? "met" : "NOT met")
}'
exit $status
