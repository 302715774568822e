#!/bin/sh
# Rewrites the input-schema goldens from the current build: run after an intended schema
# change, then review the diff. Usage: tests/mcp/golden/update.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
PELNOR_SOURCE_DIR=$root PELNOR_UPDATE_GOLDENS=1 "$build/tests/mcp_tests" --gtest_filter='ToolCatalogue.InputSchemaGoldens'
