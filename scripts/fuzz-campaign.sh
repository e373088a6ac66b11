#!/usr/bin/env bash
# A long fuzzing campaign: runs each named target (default: every *Fuzz in FOLDER) for SECONDS
# on its committed corpus, then minimises what it found together with the committed inputs back
# into fuzz/corpus/<target>. A crash, leak or time-out stops the campaign with the fuzzer's
# report and the input that caused it kept in the work folder. One line of figures per target
# (executions, coverage, features, corpus size) goes to the summary file.
#   scripts/fuzz-campaign.sh FOLDER SECONDS SUMMARY [TARGET...]
set -euo pipefail
folder=${1:?fuzz target folder}
seconds=${2:?seconds per target}
summary=${3:?summary file}
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for target in "$folder"/*Fuzz; do targets+=("$(basename "$target")"); done
fi
for name in "${targets[@]}"; do
    target="$folder/$name"
    corpus="$root/fuzz/corpus/$name"
    work=$(mktemp -d "/tmp/fuzz-$name.XXXXXX")
    mkdir -p "$work/found" "$work/merged" "$corpus"
    cp -r "$corpus/." "$work/found/"
    echo "fuzzing $name for ${seconds}s in $work"
    if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 found >"$work/run.log" 2>&1); then
        tail -n 60 "$work/run.log"
        echo "fuzz target $name failed; inputs in $work" >&2
        exit 1
    fi
    "$target" -merge=1 "$work/merged" "$work/found" >"$work/merge.log" 2>&1
    # Hand-made seeds keep their names (tests read some of them); what the fuzzer found is
    # replaced by the minimised set, whose files are named by the SHA-1 of their content, so a
    # found file equal to a seed is dropped.
    find "$corpus" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
    cp "$work/merged/"* "$corpus/" 2>/dev/null || true
    find "$corpus" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -print0 |
        while IFS= read -r -d '' seed; do rm -f "$corpus/$(sha1sum "$seed" | cut -c1-40)"; done
    execs=$(grep -m1 "stat::number_of_executed_units" "$work/run.log" | awk '{print $2}')
    last=$(grep -E "^#[0-9]+" "$work/run.log" | tail -n 1)
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
    printf '%s: %s s, %s executions, cov %s, ft %s, corpus %s files, 0 crashes\n' \
        "$name" "$seconds" "$execs" "$cov" "$ft" "$(ls "$corpus" | wc -l)" | tee -a "$summary"
    rm -rf "$work"
done
