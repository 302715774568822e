#!/usr/bin/env bash
# Runs each GoogleTest binary of a build whole, all its tests in one process, where CTest runs
# every test in a process of its own: a test that leaves process-wide state behind for the next
# one (or needs what an earlier one left) fails here and not there.
#   scripts/test_whole.sh [build dir (build)] [jobs (4)] [GoogleTest arguments, e.g. --gtest_shuffle]
# Prints one line per binary (its exit status and seconds) and the failed tests; exits non-zero
# when any binary failed. The logs stay in a temporary folder, named at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
jobs="${2:-4}"
shift $(( $# < 2 ? $# : 2 ))
logs="$(mktemp -d /tmp/pelnor-whole-XXXXXX)"
# The binaries CTest runs, each with its working folder and environment.
python3 - "$build" >"$logs/binaries.txt" <<'EOF'
import json, subprocess, sys
shown = subprocess.run(["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
                       capture_output=True, text=True, check=True).stdout
seen = {}
for test in json.loads(shown)["tests"]:
    command = test.get("command") or []
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    # GoogleTest cases only: other CTest entries run one command each already.
    if not any(arg.startswith("--gtest_filter=") for arg in command[1:]):
        continue
    seen.setdefault(command[0], (props.get("WORKING_DIRECTORY", "."), props.get("ENVIRONMENT", [])))
for exe, (wd, env) in seen.items():
    print("\t".join([exe, wd, " ".join(env)]))
EOF
export PELNOR_WHOLE_LOGS="$logs"
run_one() {
  local exe=$1 wd=$2 env=$3
  shift 3
  local name start tenths rc=0
  name=$(basename "$exe")
  start=$(date +%s%N)
  (cd "$wd" && env $env "$exe" --gtest_brief=1 "$@") >"$PELNOR_WHOLE_LOGS/$name.log" 2>&1 || rc=$?
  # Tenths of a second, rounded, in the shell's own arithmetic.
  tenths=$(( ($(date +%s%N) - start + 50000000) / 100000000 ))
  printf '%-28s rc=%-3s %4d.%d s\n' "$name" "$rc" $((tenths / 10)) $((tenths % 10))
  grep -h '^\[  FAILED  \] [A-Za-z]' "$PELNOR_WHOLE_LOGS/$name.log" | sed 's/ (.*)$//; s/^/    /' | sort -u || true
  return "$rc"
}
export -f run_one
status=0
tr '\n' '\0' <"$logs/binaries.txt" |
  xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r exe wd env <<<"$1"; shift; run_one "$exe" "$wd" "$env" "$@"' _ {} "$@" ||
  status=1
echo "logs: $logs"
exit "$status"
