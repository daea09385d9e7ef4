#!/usr/bin/env bash
# The relay under load beside a bare ENet forwarder, each pinned to one core:
# N clients in rooms of four, one small event per client per second; then the
# same clients step up their rate (RELAY_BENCH_RATES) until the server no
# longer delivers every event within 50 ms, which tells what each carries.
# The relay runs twice: forwarding events in open rooms, and refereeing the
# matches of closed ones (one roll request or pawn choice per client per
# second, each checked by the rules core and answered to all four).
# bench/relay.sh BUILD_DIR; RELAY_BENCH_CLIENTS (20000) and RELAY_BENCH_SECONDS
# (10, the first step) change the load and the measured time.
set -euo pipefail
build="${1:-build/release}"
clients="${RELAY_BENCH_CLIENTS:-20000}"
seconds="${RELAY_BENCH_SECONDS:-10}"
rates="${RELAY_BENCH_RATES:-1,2,3,4,5,6,7,8,10,12}"
ports=$(( (clients + 3999) / 4000 ))
core=$(( $(nproc) - 1 ))
[ "$core" -ge 1 ] || { echo "relay.sh: needs two cores, one for the server and one for the load" >&2; exit 1; }
# The load runs on every other core, so it never takes the server's.
load_cores="0-$(( core - 1 ))"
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

# run NAME: the server NAME under the stepped load.
run() {
  local name=$1 extra=()
  shift
  start "$name" "$@"
  local label=crossrace-relay
  [ "$name" = bare ] && extra=(--bare) && label="bare ENet forwarder"
  [ "$name" = referee ] && extra=(--refereed) && label="refereeing relay"
  taskset -c "$load_cores" "$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds "$seconds" \
    --rates "$rates" "${extra[@]}" --server-pid "$server" --figures "$work/$name" --label "$label" || status=1
  stop
}
get() { sed -n "s/^$2=//p" "$work/$1"; }

status=0
echo "== $clients clients in rooms of four on $ports ports, servers on core $core; events per client per second: $rates"
run relay "$relay" --listen 127.0.0.1:0 --ports "$ports" --no-token-check --quiet
run referee "$relay" --listen 127.0.0.1:0 --ports "$ports" --no-token-check --quiet
run bare "$bare" --listen 127.0.0.1:0 --ports "$ports"
# Sign-in as players do it: a ticket crossrace-web signed, checked by the relay.
"$loadgen" --print-ticket-key "$work/ticket.key" >"$work/ticket.pub"
start ticket "$relay" --listen 127.0.0.1:0 --ports "$ports" --ticket-key-file "$work/ticket.pub" --quiet
taskset -c "$load_cores" "$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds 2 --rates 1 --refereed \
  --ticket-key "$work/ticket.key" --server-pid "$server" --figures "$work/ticket" --label "relay, tickets" || status=1
stop

awk -v rc="$(get relay capacity_events_per_s)" -v bc="$(get bare capacity_events_per_s)" \
    -v rp="$(get relay p99_ms)" -v n="$(get relay clients)" -v want="$clients" 'BEGIN {
  ratio = (bc > 0 ? rc / bc : 0)
  printf "relay / bare forwarder, events delivered per second at the most each carries: %.2f\n", ratio
  printf "goals: %d clients on one core: %s; p99 %.2f ms < 5 ms at one event a second: %s; relay >= 0.70 of the forwarder: %s\n",
         want, (n == want ? "met" : "NOT met"), rp, (rp < 5 ? "met" : "NOT met"), (ratio >= 0.7 ? "met" : "NOT met")
}'
awk -v fc="$(get referee capacity_events_per_s)" -v bc="$(get bare capacity_events_per_s)" \
    -v fp="$(get referee p99_ms)" -v bp="$(get bare p99_ms)" 'BEGIN {
  # A refereed action is answered to all four, a forwarded event reaches the three others.
  printf "refereeing relay / bare forwarder, at the most each carries: events delivered %.2f, actions %.2f (%.0f/s against %.0f/s); p99 at one action a second: %.2f ms against %.2f ms\n",
         (bc > 0 ? fc / bc : 0), (bc > 0 ? (fc / 4) / (bc / 3) : 0), fc / 4, bc / 3, fp, bp
}'
awk -v r="$(get relay seated_per_s)" -v f="$(get referee seated_per_s)" -v t="$(get ticket seated_per_s)" \
    -v b="$(get bare seated_per_s)" 'BEGIN {
  printf "sign-in and join per second, relay %.0f, refereeing relay %.0f, with tickets %.0f, against the forwarder'"'"'s connects %.0f: %.2f, %.2f, %.2f (goal 0.5)\n",
         r, f, t, b, (b > 0 ? r / b : 0), (b > 0 ? f / b : 0), (b > 0 ? t / b : 0)
}'
exit $status
