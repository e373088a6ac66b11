#!/usr/bin/env bash
# Runs every fuzz target in FOLDER for SECONDS each on a copy of its committed seed corpus
# (fuzz/corpus/<target>), so new inputs the fuzzer finds do not dirty the work tree.
set -euo pipefail
folder=${1:?fuzz target folder}
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for target in "$folder"/*Fuzz; do
    name=$(basename "$target")
    work=$(mktemp -d)
    if [ -d "$root/fuzz/corpus/$name" ]; then
        cp -r "$root/fuzz/corpus/$name/." "$work/"
    fi
    echo "fuzzing $name for ${seconds}s"
    log="$work.log"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $name failed" >&2
        exit 1
    fi
    tail -n 8 "$log"
    rm -rf "$work" "$log"
done
