#!/usr/bin/env bash
# A relay restart with running matches: N clients (RELAY_RESTART_CLIENTS, 20000)
# play refereed matches in rooms of four on a relay that keeps its rooms in a
# data folder; the relay is killed, and started again on the same data. The
# figure is the time from its start to serving the resumed rooms (its start
# line comes after they are resumed), beside the time an empty relay takes to
# start, measured the same way in the same run.
set -euo pipefail
build="${1:-build/release}"
clients="${RELAY_RESTART_CLIENTS:-20000}"
seconds="${RELAY_RESTART_SECONDS:-5}"
ports=$(( (clients + 3999) / 4000 ))
relay="$build/server/relay/crossrace-relay"
loadgen="$build/bench/relay/relay_loadgen"
for b in "$relay" "$loadgen"; do
  [ -x "$b" ] || { echo "relay-restart.sh: $b is not built" >&2; exit 1; }
done
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# start NAME LISTEN DATA: starts a relay, waits for its start line; sets
# $server, $port and $took (seconds from the start to the line).
start() {
  local out="$work/$1"
  local t0=$EPOCHREALTIME
  "$relay" --listen "$2" --ports "$ports" --no-token-check --data "$3" >"$out" 2>"$out.err" &
  server=$!
  for _ in $(seq 20000); do
    grep -q "listening on" "$out" 2>/dev/null && break
    sleep 0.002
  done
  local t1=$EPOCHREALTIME
  port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$out")
  [ -n "$port" ] || { echo "relay-restart.sh: $1 did not start" >&2; cat "$out.err" >&2; exit 1; }
  took=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
}
stop() { kill "$1" "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; server=""; }

echo "== $clients clients in refereed rooms of four for ${seconds} s, then the relay is killed and started again"
start first 127.0.0.1:0 "$work/data-kept"
"$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds "$seconds" --rates 1 --refereed \
  --server-pid "$server" --figures "$work/load" --label "relay keeping its rooms" >/dev/null
stop -KILL
rooms=$(ls "$work/data-kept/rooms" | wc -l)

start empty 127.0.0.1:0 "$work/data-empty"
empty=$took
stop -TERM
start again "127.0.0.1:$port" "$work/data-kept"
again=$took
resumed=$(sed -n 's/.*resumed \([0-9]*\) rooms.*/\1/p' "$work/again.err")
stop -TERM

awk -v e="$empty" -v a="$again" -v r="${resumed:-0}" -v n="$rooms" 'BEGIN {
  printf "relay start: empty %.3f s; with %d running rooms (%d logs) %.3f s to serving them\n", e, r, n, a
  printf "goal: back to serving them in under 2 s: %s\n", (a < 2 && r == n && r > 0 ? "met" : "NOT met")
}'
