#!/usr/bin/env bash
# Relay nodes sharing one directory in Redis (Debian's redis-server, started
# here in a temporary folder). Two figures, each beside its reference of the
# same run:
#  - one node with N clients in rooms of four, one event per client per
#    second; then two nodes, each on a core of its own, with N clients each;
#  - random joins that node a answers from its own rooms, beside random joins
#    asked on node b, which reserves the seat in Redis and sends a Redirect.
# bench/relay-cluster.sh BUILD_DIR; RELAY_CLUSTER_CLIENTS (10000 a node) and
# RELAY_CLUSTER_SECONDS (10) change the load and the measured time.
set -euo pipefail
build="${1:-build/release}"
clients="${RELAY_CLUSTER_CLIENTS:-10000}"
seconds="${RELAY_CLUSTER_SECONDS:-10}"
ports=$(( (clients + 3999) / 4000 ))
cores=$(nproc)
[ "$cores" -ge 6 ] || { echo "relay-cluster.sh: needs six cores: two nodes, Redis, the load, and one spare" >&2; exit 1; }
# The last core is where bench/relay.sh puts its server: these stay off it.
core_a=$(( cores - 2 )); core_b=$(( cores - 3 )); core_redis=$(( cores - 4 ))
load_cores="0-$(( cores - 5 ))"
relay="$build/server/relay/crossrace-relay"
loadgen="$build/bench/relay/relay_loadgen"
join="$build/bench/relay/relay_cluster_join"
for b in "$relay" "$loadgen" "$join" /usr/bin/redis-server; do
  [ -x "$b" ] || { echo "relay-cluster.sh: $b is not built or installed" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
redis_port=$(free_port)
taskset -c "$core_redis" /usr/bin/redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$work" --save "" \
  --appendonly no --loglevel warning --logfile "$work/redis.log" &
pids+=($!)
for _ in $(seq 100); do
  redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break
  sleep 0.05
done

# node NAME CORE: starts a relay node, sets $node_pid and $node_port.
node() {
  local out="$work/node-$1"
  taskset -c "$2" "$relay" --listen 127.0.0.1:0 --ports "$ports" --no-token-check --quiet \
    --redis "127.0.0.1:$redis_port" --node "$1" >"$out" 2>"$out.err" &
  node_pid=$!
  pids+=("$node_pid")
  for _ in $(seq 100); do
    grep -q "listening on" "$out" 2>/dev/null && break
    sleep 0.05
  done
  node_port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$out")
  [ -n "$node_port" ] || { echo "relay-cluster.sh: node $1 did not start" >&2; cat "$out.err" >&2; exit 1; }
}
load() {  # load PORT PID ID_BASE LABEL FIGURES
  taskset -c "$load_cores" "$loadgen" --port "$1" --ports "$ports" --clients "$clients" --seconds "$seconds" \
    --rates 1 --server-pid "$2" --id-base "$3" --label "$4" --figures "$5"
}
get() { sed -n "s/^$2=//p" "$1"; }

status=0
echo "== relay nodes on one Redis: $clients clients a node in rooms of four, one event a second; nodes on cores $core_a and $core_b"
node solo "$core_a"
load "$node_port" "$node_pid" 0 "one node" "$work/one" || status=1
kill "$node_pid"; wait "$node_pid" 2>/dev/null || true
# Its entries expire before the two nodes start.
sleep 3.2
node a "$core_a"; pid_a=$node_pid; port_a=$node_port
node b "$core_b"; pid_b=$node_pid; port_b=$node_port
load "$port_a" "$pid_a" 20 "two nodes: a" "$work/two-a" & la=$!
load "$port_b" "$pid_b" 40 "two nodes: b" "$work/two-b" & lb=$!
wait "$la" || status=1
wait "$lb" || status=1
awk -v n1="$(get "$work/one" clients)" -v p1="$(get "$work/one" p99_ms)" \
    -v na="$(get "$work/two-a" clients)" -v pa="$(get "$work/two-a" p99_ms)" \
    -v nb="$(get "$work/two-b" clients)" -v pb="$(get "$work/two-b" p99_ms)" 'BEGIN {
  worst = (pa > pb ? pa : pb)
  printf "one node: %d clients, p99 %.2f ms; two nodes: %d clients, p99 %.2f ms (a) and %.2f ms (b)\n", n1, p1, na + nb, pa, pb
  printf "goal: two nodes hold twice the clients of one at p99 under 5 ms: %s\n",
         (na + nb == 2 * n1 && worst < 5 ? "met" : "NOT met")
}'
"$join" --a "$port_a" --b "$port_b" --figures "$work/join" || status=1
awk -v l="$(get "$work/join" local_p99_ms)" -v r="$(get "$work/join" remote_p99_ms)" 'BEGIN {
  printf "goal: a random join across nodes answers under 5 ms at p99 (%.2f ms, beside %.2f ms on one node): %s\n",
         r, l, (r < 5 ? "met" : "NOT met")
}'
exit $status
