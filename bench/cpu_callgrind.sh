#!/bin/bash
# Host instructions per emulated instruction for each interpreter benchmark,
# counted by callgrind inside v810_run. Unlike the timings these counts are
# exact and repeatable, so they show what a change to the hot path costs.
#
#   bench/cpu_callgrind.sh build/tolvex_bench [benchmark-name-regex]
set -euo pipefail
bench=${1:?usage: $0 path/to/tolvex_bench [filter]}
filter=${2:-'^BM_(AluBranchLoop|AluBranchLoopTimerOn|LoadStoreLoop|FloatMixLoop|PadLatchLoop)$'}
iterations=5
chunk=100000  # instructions per v810_run call in bench/cpu_bench.cpp
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

names=$("$bench" --benchmark_list_tests=true --benchmark_filter="$filter")
printf '%-28s %s\n' benchmark 'host instructions per emulated instruction'
for name in $names; do
    TOLVEX_BENCH_ITERATIONS=$iterations valgrind --tool=callgrind \
        --callgrind-out-file="$out/$name.cg" '--toggle-collect=v810_run(int)' \
        "$bench" --benchmark_filter="^$name(/.*)?\$" >"$out/$name.log" 2>&1
    ir=$(sed -n 's/^summary: //p; s/^totals: //p' "$out/$name.cg" | head -1)
    # Each benchmark also runs one instruction to take the reset jump.
    awk -v n="$name" -v ir="$ir" -v k=$((iterations * chunk + 1)) \
        'BEGIN { printf "%-28s %.1f\n", n, ir / k }'
done
