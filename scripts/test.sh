#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest.
#   scripts/test.sh [--asan] [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset=default
if [[ "${1:-}" == "--asan" ]]; then preset=asan; shift; fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$preset"
cd "$root"
# Three tests per core: many tests wait (on timers, child processes, sockets) rather than work,
# and at one per core the cores sit idle through those waits. Under the sanitizers the tests
# work more than they wait, and the timed ones need their core: one per core.
per_core=3
if [[ "$preset" == asan ]]; then per_core=1; fi
ctest --preset "$preset" -j "$(( per_core * $(nproc) ))" "$@"
