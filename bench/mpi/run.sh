#!/usr/bin/env bash
# The MPI module's overhead: 500 designs of 5 ms on 4 worker ranks against 4 local threads, and
# the batch time on 2, 4 and 8 ranks (1, 3 and 7 workers) for designs of 1 ms. Open MPI on
# loopback, oversubscribed, idle ranks yielding.
#
# usage: bench/mpi/run.sh [ROUNDS]     (after a build; ROUNDS per measurement, default 7)
# JAVA_OPTS=-DinFlight=N sets the designs in flight per worker (default 3).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rounds=${1:-7}
build="$root/build"
cp="$build/java/kit/ozv-miga.jar:$build/java/mpi/ozv-miga-mpi.jar:$build/bench/mpi/ozv-miga-mpi-bench.jar"
main=com.zelkorant.plugin.optimization.miga.bench.MpiOverhead
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
mpirun=(mpirun --oversubscribe --mca btl self,tcp --mca btl_tcp_if_include lo --mca oob_tcp_if_include lo
    --mca mpi_yield_when_idle 1)

# One local and one MPI measurement of the same batch, then their ratio and the extra time per
# design on a worker: (MPI batch - local batch) x workers / 500.
compare() {
    local workers=$1 millis=$2 local_line mpi_line
    local_line=$(java ${JAVA_OPTS:-} -cp "$cp" $main local "$workers" "$millis" "$rounds")
    mpi_line=$("${mpirun[@]}" -np $((workers + 1)) java ${JAVA_OPTS:-} -cp "$cp" $main mpi "$workers" "$millis" "$rounds")
    echo "$local_line"
    echo "$mpi_line"
    echo "$local_line $mpi_line" | awk -v w="$workers" '{
        split($6, l, "="); split($15, m, "=")
        printf "  ratio %.3f, extra %.1f us per design per worker\n", m[2] / l[2], (m[2] - l[2]) * w * 1000 / 500 }'
}

echo "# 500 designs of 5 ms: 4 local threads against 4 worker ranks"
compare 4 5
echo "# 500 designs of 1 ms: 2, 4 and 8 ranks (1, 3 and 7 workers) against as many local threads"
for ranks in 2 4 8; do
    compare $((ranks - 1)) 1
done
