#!/usr/bin/env bash
# The cost of running the user's program, per mode, measured side by side in one run:
#  1. the Python sum of squares, 2,000 evaluations, at 1 and 4 threads: server mode's overhead
#     per evaluation beside per-design mode's, and their ratio;
#  2. batch mode's overhead per generation of 500 designs beyond the program's own time;
#  3. server mode under --mpi on 4 worker ranks against 4 local threads, for a 1 ms objective.
# Every time is the run's own elapsed time as the command prints it (the JVM's start-up aside);
# the overhead of a mode is its time less the time of the same run on a built-in function
# (sphere), divided by the evaluations. Rounds alternate the modes; the figures are medians,
# with the range in brackets.
#
# usage: bench/programs/run.sh [ROUNDS]    (after a build; default 3 rounds)
# PER_DESIGN_EVALUATIONS=N runs per-design mode on N evaluations instead of 2,000 (it takes
# about 30 ms an evaluation, more on a loaded machine). OZV_CLI_JAR names another build's jar.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/programs"
rounds=${1:-3}
jar="${OZV_CLI_JAR:-$root/build/java/cli/ozv-miga-cli.jar}"
cli=(java -Djava.awt.headless=true -jar "$jar" --quiet --lower -1 --upper 1 --dimensions 3)
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
mpirun=(mpirun --oversubscribe --mca btl self,tcp --mca btl_tcp_if_include lo --mca oob_tcp_if_include lo
    --mca mpi_yield_when_idle 1)
per_design=${PER_DESIGN_EVALUATIONS:-2000}

# The run's elapsed seconds, from its "completed: ..., N s" line.
elapsed() {
    "$@" | sed -n 's/^completed: .*, \([0-9.]*\) s$/\1/p'
}

# Appends the elapsed time of the command to the named list.
measure() {
    local list=$1
    shift
    local seconds
    seconds=$(elapsed "$@")
    [ -n "$seconds" ] || { echo "no result from: $*" >&2; exit 1; }
    eval "$list+=($seconds)"
}

# Median and range of the named list.
median() {
    local -n values=$1
    printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s [%s-%s]", m, v[1], v[NR] }'
}

value() {
    local -n values=$1
    printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# 2,000 evaluations: 4 islands of 25 for 20 generations; per-design mode on fewer if asked.
# Server mode also on 10,000 (100 generations): the difference is the cost of an evaluation once
# the servers are up, without their start-up (an interpreter's, tens of milliseconds).
shape=(--islands 4 --population 25 --generations 20)
long_shape=(--islands 4 --population 25 --generations 100)
design_shape=(--islands 4 --population 25 --generations $((per_design / 100)))
echo "# 1. Python sum of squares: server mode on 2000 (and 10000) evaluations, per-design mode on $per_design"
for threads in 1 4; do
    builtin=() serve=() builtin_long=() serve_long=() builtin_design=() design=()
    server=(--serve --command "$root/examples/sum_of_squares_server.py")
    for round in $(seq "$rounds"); do
        measure builtin "${cli[@]}" "${shape[@]}" --threads "$threads" --function sphere
        measure serve "${cli[@]}" "${shape[@]}" --threads "$threads" "${server[@]}"
        measure builtin_long "${cli[@]}" "${long_shape[@]}" --threads "$threads" --function sphere
        measure serve_long "${cli[@]}" "${long_shape[@]}" --threads "$threads" "${server[@]}"
        measure builtin_design "${cli[@]}" "${design_shape[@]}" --threads "$threads" --function sphere
        measure design "${cli[@]}" "${design_shape[@]}" --threads "$threads" --command "$here/sum_of_squares.py"
    done
    echo "threads $threads: 2000 evaluations: built-in $(median builtin) s, server mode $(median serve) s;" \
        "10000: built-in $(median builtin_long) s, server mode $(median serve_long) s;" \
        "per-design mode on $per_design: $(median design) s (built-in $(median builtin_design) s)"
    awk -v b="$(value builtin)" -v s="$(value serve)" -v bl="$(value builtin_long)" -v sl="$(value serve_long)" \
        -v bd="$(value builtin_design)" -v d="$(value design)" -v nd="$per_design" 'BEGIN {
        whole = (s - b) / 2000 * 1e6; further = ((sl - bl) - (s - b)) / 8000 * 1e6; dd = (d - bd) / nd * 1e6
        printf "  overhead per evaluation: server mode %.1f us over 2000 with the start-up, %.1f us per further", whole, further
        printf " evaluation; per-design mode %.0f us; ratio %.0f (per further evaluation %.0f)\n", dd, dd / whole, dd / further }'
done

echo "# 2. Batch mode: generations of 500 designs (10 islands of 50), one call each, 20 and 100 generations"
designs=$(mktemp -d)
trap 'rm -rf "$designs"' EXIT
{
    echo x1,x2,x3
    for i in $(seq 500); do echo "1.2345678901234567e-01,-2.3456789012345678e-01,3.4567890123456789e-01"; done
} > "$designs/designs.csv"
builtin=() batch=() builtin_long=() batch_long=() alone=()
batch_options=(--islands 10 --population 50 --batch-command "$here/sum_of_squares_batch.sh {designs} {values}")
for round in $(seq "$rounds"); do
    measure builtin "${cli[@]}" --islands 10 --population 50 --generations 20 --function sphere
    measure batch "${cli[@]}" "${batch_options[@]}" --generations 20
    measure builtin_long "${cli[@]}" --islands 10 --population 50 --generations 100 --function sphere
    measure batch_long "${cli[@]}" "${batch_options[@]}" --generations 100
    # The program's own time on a file of 500 designs, as a shell starts it: 20 calls.
    start=$(date +%s%N)
    for g in $(seq 20); do "$here/sum_of_squares_batch.sh" "$designs/designs.csv" "$designs/values.txt"; done
    alone+=("$(( ($(date +%s%N) - start) / 20000 ))e-6")
done
echo "20 generations: built-in $(median builtin) s, batch mode $(median batch) s; 100 generations: built-in" \
    "$(median builtin_long) s, batch mode $(median batch_long) s; the program alone, a call $(median alone) s"
awk -v b="$(value builtin)" -v t="$(value batch)" -v bl="$(value builtin_long)" -v tl="$(value batch_long)" \
    -v a="$(value alone)" 'BEGIN {
    printf "  overhead per generation of 500 designs beyond the program: %.2f ms over 20 generations with the", ((t - b) / 20 - a) * 1000
    printf " start-up, %.2f ms per further generation\n", (((tl - bl) - (t - b)) / 80 - a) * 1000 }'

echo "# 3. Server mode, a 1 ms objective, 2000 and 10000 evaluations: 4 local threads against 4 worker ranks"
local_times=() mpi_times=() local_long=() mpi_long=()
slow=(--serve --command "$here/sleep_1ms_server.py")
for round in $(seq "$rounds"); do
    measure local_times "${cli[@]}" "${shape[@]}" --threads 4 "${slow[@]}"
    measure mpi_times "${mpirun[@]}" -np 5 "${cli[@]}" "${shape[@]}" --mpi "${slow[@]}"
    measure local_long "${cli[@]}" "${long_shape[@]}" --threads 4 "${slow[@]}"
    measure mpi_long "${mpirun[@]}" -np 5 "${cli[@]}" "${long_shape[@]}" --mpi "${slow[@]}"
done
echo "2000: local 4 threads $(median local_times) s, --mpi on 4 workers $(median mpi_times) s;" \
    "10000: local $(median local_long) s, --mpi $(median mpi_long) s"
awk -v l="$(value local_times)" -v m="$(value mpi_times)" -v ll="$(value local_long)" -v ml="$(value mpi_long)" \
    'BEGIN { printf "  ratio %.3f on 2000 evaluations, %.3f on 10000\n", m / l, ml / ll }'
