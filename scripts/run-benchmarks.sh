#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its figures.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
for program in "$build"/bench/*Bench; do
    echo "== $(basename "$program")"
    "$program" --benchmark_counters_tabular=true
done
