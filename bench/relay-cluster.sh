#!/usr/bin/env bash
# Relay nodes sharing one directory in Redis (Debian's redis-server, started
# here in a temporary folder). Two figures, each beside its reference of the
# same run:
#  - one node with N clients in rooms of four, one event per client per
#    second; then two nodes, each on a core of its own, with N clients each;
#  - random joins that node a answers from its own rooms, beside random joins
#    asked on node b, which reserves the seat in Redis and sends a Redirect;
#  - a node of capacity N/2 offered N clients, beside the node that is not full.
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

# node NAME CORE [lone | MORE...]: starts a relay node (lone: a relay of its
# own, no Redis), sets $node_pid and $node_port.
node() {
  local out="$work/node-$1" shared=(--redis "127.0.0.1:$redis_port" --node "$1")
  [ "${3:-}" = lone ] && shared=()
  [ -n "${3:-}" ] && [ "$3" != lone ] && shared+=("${@:3}")
  taskset -c "$2" "$relay" --listen 127.0.0.1:0 --ports "$ports" --no-token-check --quiet \
    "${shared[@]}" >"$out" 2>"$out.err" &
  node_pid=$!
  pids+=("$node_pid")
  for _ in $(seq 100); do
    grep -q "listening on" "$out" 2>/dev/null && break
    sleep 0.05
  done
  node_port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$out")
  [ -n "$node_port" ] || { echo "relay-cluster.sh: node $1 did not start" >&2; cat "$out.err" >&2; exit 1; }
}
load() {  # load PORT PID ID_BASE LABEL FIGURES [MORE...]
  local port=$1 pid=$2 base=$3 label=$4 figures=$5
  shift 5
  taskset -c "$load_cores" "$loadgen" --port "$port" --ports "$ports" --clients "$clients" --seconds "$seconds" \
    --rates 1 --server-pid "$pid" --id-base "$base" --label "$label" --figures "$figures" "$@"
}
get() { sed -n "s/^$2=//p" "$1"; }

status=0
echo "== relay nodes on one Redis: $clients clients a node in rooms of four, one event a second; nodes on cores $core_a and $core_b"
node solo "$core_a"
load "$node_port" "$node_pid" 0 "one node" "$work/one" || status=1
kill "$node_pid"; wait "$node_pid" 2>/dev/null || true
# Two relays of their own at once, no Redis: what two loads on this machine
# cost each other, the reference of the two nodes.
node lone1 "$core_a" lone; pid_1=$node_pid; port_1=$node_port
node lone2 "$core_b" lone; pid_2=$node_pid; port_2=$node_port
load "$port_1" "$pid_1" 60 "two lone relays: 1" "$work/lone-1" & l1=$!
load "$port_2" "$pid_2" 80 "two lone relays: 2" "$work/lone-2" & l2=$!
wait "$l1" || status=1
wait "$l2" || status=1
kill "$pid_1" "$pid_2"; wait "$pid_1" "$pid_2" 2>/dev/null || true
# The first node's entries have expired by now (3 s).
node a "$core_a"; pid_a=$node_pid; port_a=$node_port
node b "$core_b"; pid_b=$node_pid; port_b=$node_port
load "$port_a" "$pid_a" 20 "two nodes: a" "$work/two-a" & la=$!
load "$port_b" "$pid_b" 40 "two nodes: b" "$work/two-b" & lb=$!
wait "$la" || status=1
wait "$lb" || status=1
awk -v n1="$(get "$work/one" clients)" -v p1="$(get "$work/one" p99_ms)" \
    -v l1="$(get "$work/lone-1" p99_ms)" -v l2="$(get "$work/lone-2" p99_ms)" \
    -v na="$(get "$work/two-a" clients)" -v pa="$(get "$work/two-a" p99_ms)" \
    -v nb="$(get "$work/two-b" clients)" -v pb="$(get "$work/two-b" p99_ms)" 'BEGIN {
  worst = (pa > pb ? pa : pb)
  printf "one node: %d clients, p99 %.2f ms; two lone relays at once: p99 %.2f and %.2f ms; two nodes on one Redis: %d clients, p99 %.2f ms (a) and %.2f ms (b)\n", n1, p1, l1, l2, na + nb, pa, pb
  printf "goal: two nodes hold twice the clients of one at p99 under 5 ms: %s\n",
         (na + nb == 2 * n1 && worst < 5 ? "met" : "NOT met")
}'
"$join" --a "$port_a" --b "$port_b" --figures "$work/join" || status=1
awk -v l="$(get "$work/join" local_p99_ms)" -v r="$(get "$work/join" remote_p99_ms)" 'BEGIN {
  printf "goal: a random join across nodes answers under 5 ms at p99 (%.2f ms, beside %.2f ms on one node): %s\n",
         r, l, (r < 5 ? "met" : "NOT met")
}'

# Offered twice its capacity, a node takes what it holds, sends the rest on as
# busy (b has room) and keeps its players' p99 under 50 ms.
kill "$pid_a"; wait "$pid_a" 2>/dev/null || true
half=$(( clients / 2 ))
node c "$core_a" --capacity "$half"; pid_c=$node_pid
load "$node_port" "$pid_c" 100 "full node: c" "$work/full" --connect-timeout 8 >/dev/null 2>&1 || true
awk -v n="$(get "$work/full" clients)" -v p="$(get "$work/full" p99_ms)" -v cap="$half" -v offered="$clients" \
    -v p1="$(get "$work/one" p99_ms)" 'BEGIN {
  printf "a node of capacity %d offered %d clients: %d in play (the rest sent on as busy), p99 %.2f ms beside %.2f ms of one node not full\n", cap, offered, n, p, p1
  printf "goal: offered twice its capacity, a node holds no more than it takes at p99 under 50 ms: %s\n",
         (n > 0 && n <= cap && p < 50 ? "met" : "NOT met")
}'
exit $status
