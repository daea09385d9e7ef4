#!/usr/bin/env bash
# A device put back into a running match of 400 events: the board brought to
# the present, beside a fresh board in the same run (bench/RejoinBench.cpp).
set -euo pipefail
build="${1:-build/release}"
exec "$build/bench/rejoin_floor"
