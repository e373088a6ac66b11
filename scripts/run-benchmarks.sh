#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its figures.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
for program in "$build"/bench/*Bench; do
    echo "== $(basename "$program")"
    case "$(basename "$program")" in
    # Typing, hot keys and browsers need an X desktop of their own with the accessibility bus.
    AutoFillBench) "$(dirname "$0")/with-test-desktop.sh" --a11y "$program" --benchmark_counters_tabular=true ;;
    *) "$program" --benchmark_counters_tabular=true ;;
    esac
done
