# The three commands a newcomer needs. Each one installs what is missing,
# configures and builds before it does its job.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all bootstrap play servers servers-cluster test test-fast test-asan fuzz bench screens build-debug build-release build-asan clean format

all: build-debug

bootstrap:
	@./scripts/bootstrap

build-debug: bootstrap
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# Release builds are optimised by run counts from headless matches
# (scripts/pgo-train); the first build makes them, `make bench` renews stale ones.
build-release: bootstrap
	@JOBS=$(JOBS) ./scripts/pgo-train --if-missing
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

play: build-release
	@./build/release/src/app/crossrace $(ARGS)

# The services for online play on loopback, in the foreground; Ctrl-C stops them.
servers: build-release
	@./scripts/servers build/release

# The distributed set-up on this machine: PostgreSQL, Redis, two web instances
# behind HAProxy (HTTPS), two relay nodes, two chat nodes; see "Past one machine" in README.md.
servers-cluster: build-release
	@./scripts/cluster build/release

test: build-debug
	@ctest --preset debug -j $(JOBS)

# Every test but those that start real game or service processes (label e2e).
test-fast: build-debug
	@ctest --preset debug -j $(JOBS) -LE e2e

test-asan: build-asan
	@ctest --preset asan -j $(JOBS)

# Each fuzz target with libFuzzer for FUZZ_SECONDS (default 60) seconds: a clang build of its own.
FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/bootstrap --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/fuzz build/fuzz

bench: bootstrap
	@JOBS=$(JOBS) ./scripts/pgo-train
	@$(MAKE) --no-print-directory build-release
	@./bench/run build/release

# Draws the screens a player goes through and keeps the pictures in docs/screens.
screens: build-debug
	@ctest --preset debug -R '^(Screens|HistoryScreens)\.' >/dev/null
	@mkdir -p docs/screens && cp build/debug/screens/*.png docs/screens/
	@ls docs/screens

format:
	@find src tests bench server -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

clean:
	@rm -rf build
