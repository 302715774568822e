#!/bin/sh
# Runs the real-client tests against $PELNOR_BINARY. Without node they fail under CI=true and
# are skipped (exit 77) otherwise; a missing SDK package is handled the same way by the tests.
if ! command -v node >/dev/null 2>&1; then
  echo "mcp_client: node is not installed; scripts/setup.sh installs it"
  [ "$CI" = "true" ] && exit 1
  exit 77
fi
cd "$(dirname "$0")" || exit 1
exec node --test adapter.test.mjs editor_tools.test.mjs chart_page.test.mjs cancel.test.mjs
