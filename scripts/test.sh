#!/usr/bin/env bash
# Sets up, builds and runs every test. Test databases, the loopback Firebird
# server, certificates and simulators are made by the tests themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CI:-}" = "true" ]; then preset=ci; else preset=dev; fi
scripts/setup.sh "$preset"
# Includes against the declared dependencies and the layer order, before the tests.
python3 scripts/check_layering.py "build/$preset"
# In CI, clang-tidy over the sources the change touches (the whole tree: ninja clang_tidy).
if [ "${CI:-}" = "true" ]; then python3 scripts/clang_tidy.py "build/$preset" --mudanca; fi
ctest --preset "$preset" -j "$(nproc)" "$@"
