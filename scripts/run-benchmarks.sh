#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its figures.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
for program in "$build"/bench/*Bench; do
    echo "== $(basename "$program")"
    case "$(basename "$program")" in
    # Typing and hot keys need an X desktop of their own.
    AutoFillBench) "$(dirname "$0")/with-test-desktop.sh" "$program" --benchmark_counters_tabular=true ;;
    *) "$program" --benchmark_counters_tabular=true ;;
    esac
done
