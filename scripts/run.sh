#!/usr/bin/env bash
# Sets up, builds and runs pelnor with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" default pelnor >&2
exec "$root/build/src/pelnor" "$@"
