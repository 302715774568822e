#!/usr/bin/env bash
# Times a clean build and every test the way CI meets them: a fresh clone of HEAD, no compiler
# cache, N cores (default 2), then prints the phases and where the build time went.
#   scripts/build_budget.sh [--cores N] [--first-core C] [--budget-min M] [--keep] [--no-tests]
# Exits 1 when the build and tests together take longer than the budget (default 25 minutes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cores=2 first=0 budget_min=25 keep=0 tests=1
while (($#)); do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --first-core) first=$2; shift 2 ;;
    --budget-min) budget_min=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-tests) tests=0; shift ;;
    *) echo "build_budget: unknown option $1 (known: --cores N, --first-core C, --budget-min M, --keep, --no-tests)" >&2; exit 2 ;;
  esac
done
"$root/scripts/setup.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/pelnor-budget.XXXXXX")"
if ((!keep)); then trap 'rm -rf "$work"' EXIT; fi
git clone -q "$root" "$work/src"
# The corpus and the assistants' client live beside the checkout; a clone finds them there.
ln -s "$root/../shared" "$work/shared" 2>/dev/null || true
if [[ -d "$root/tests/mcp_client/node_modules" ]]; then
  cp -a "$root/tests/mcp_client/node_modules" "$work/src/tests/mcp_client/"
fi
pin=(taskset -c "$first-$((first + cores - 1))")
export CCACHE_DISABLE=1
cd "$work/src"
t0=$(date +%s)
"${pin[@]}" cmake --preset default >/dev/null
t1=$(date +%s)
"${pin[@]}" cmake --build build -j "$cores" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
t2=$(date +%s)
test_status=0
if ((tests)); then
  # Three tests per core, as scripts/test.sh runs them.
  "${pin[@]}" ctest --preset default -j "$((3 * cores))" >"$work/test.log" 2>&1 || test_status=$?
fi
t3=$(date +%s)
python3 - "$work/src/build/.ninja_log" "$work/src" <<'EOF'
import re, sys
log, src = sys.argv[1], sys.argv[2]
steps = {}
for line in open(log):
    if line.startswith('#'):
        continue
    start, end, _, target, _ = line.rstrip('\n').split('\t')
    steps[target] = (int(end) - int(start)) / 1000.0
def kind(t):
    if not t.endswith('.o'):
        return 'link' if '/' not in t or re.search(r'(^|/)[^/.]+$', t) else 'other'
    if t.startswith('bench/'):
        return 'compile: benchmarks'
    if re.search(r'(^tests/|^testing/|/tests?/|_tests?\.dir/|test_support\.dir/|pelnor_testing)', t):
        return 'compile: tests'
    return 'compile: libraries'
totals = {}
for t, s in steps.items():
    k = kind(t)
    totals[k] = totals.get(k, 0) + s
all_s = sum(totals.values())
print(f"steps: {len(steps)}, summed step time {all_s:.0f} s")
for k, s in sorted(totals.items(), key=lambda kv: -kv[1]):
    print(f"  {k:22} {s:8.0f} s  {100 * s / all_s:5.1f} %")
print("slowest steps:")
for t, s in sorted(steps.items(), key=lambda kv: -kv[1])[:10]:
    print(f"  {s:6.1f} s  {t}")
EOF
echo "configure $((t1 - t0)) s, build $((t2 - t1)) s, tests $((t3 - t2)) s, total $((t3 - t0)) s on $cores cores"
if ((tests)); then
  grep -E "tests passed|tests failed|Total Test time" "$work/test.log" || true
  if ((test_status)); then grep -E "\*\*\*Failed|\*\*\*Timeout|Not Run" "$work/test.log" | head -20; fi
fi
if ((keep)); then echo "kept: $work"; fi
if ((test_status)); then exit 1; fi
if (($(date +%s) - t0 > budget_min * 60)); then
  echo "over the budget of $budget_min minutes"
  exit 1
fi
