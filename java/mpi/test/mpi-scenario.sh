#!/usr/bin/env bash
# Runs one scenario of the MPI module with a real launcher on loopback and checks what it did:
# the launcher's exit status, rank 0's output, the time taken and that no process is left.
# Open MPI's settings: loopback only, oversubscribed, idle ranks yield (a 2-core machine is not
# starved), and root allowed, as in CI. Every JVM runs under -Xcheck:jni; a JNI warning fails.
#
# usage: mpi-scenario.sh SCENARIO, with OZV_MPIRUN, OZV_JAVA, OZV_JAVAC, OZV_KIT_JAR, OZV_MPI_JAR,
# OZV_MPI_TEST_JAR, OZV_CLI_JAR, OZV_KIT_LIBRARY and OZV_EXAMPLE in the environment.
set -uo pipefail
scenario=$1
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A mark on every JVM of this scenario's job, to look for processes left behind.
mark="ozv.mpi.test=$$-$scenario"
mpirun=("$OZV_MPIRUN" --oversubscribe --mca btl self,tcp --mca btl_tcp_if_include lo
    --mca oob_tcp_if_include lo --mca mpi_yield_when_idle 1)
java=("$OZV_JAVA" -Xcheck:jni "-D$mark")
classpath="$OZV_KIT_JAR:$OZV_MPI_JAR:$OZV_MPI_TEST_JAR"
main=com.zelkorant.plugin.optimization.miga.mpi.MpiScenario

fail() {
    echo "mpi-scenario.sh $scenario: $*" >&2
    exit 1
}

# Runs the command, output to $work/out (stdout and stderr together, also shown); sets status,
# seconds and ended (the time it ended, in ms since the epoch).
launch() {
    local start=$SECONDS
    "$@" > "$work/out" 2>&1
    status=$?
    seconds=$((SECONDS - start))
    ended=$(date +%s%3N)
    cat "$work/out"
    echo "-- exit status $status after ${seconds} s"
}

expect() {
    grep -Eq -- "$1" "$work/out" || fail "no line matching: $1"
}

expect_no_jni_warnings() {
    if grep -Eq "WARNING: JNI|WARNING in native method|FATAL ERROR in native method" "$work/out"; then
        fail "JNI warnings"
    fi
}

# Once the launcher is gone, no JVM of the job may be left.
expect_nothing_left() {
    sleep 1
    if pgrep -f -- "-D$mark" > /dev/null; then
        pgrep -af -- "-D$mark" >&2
        fail "processes left behind"
    fi
}

# A scenario on 3 ranks that must fail: the launcher ends non-zero within 10 s (and is stopped
# after 60 s if it hangs).
launch_failing() {
    launch timeout 60 "${mpirun[@]}" -np 3 "${java[@]}" -cp "$classpath" $main "$1"
    [ "$status" -ne 0 ] || fail "the launcher's exit status is 0"
    [ "$status" -ne 124 ] || fail "the launcher hung"
    [ "$seconds" -le 10 ] || fail "took $seconds s"
}

case "$scenario" in
separation)
    # The kit's library never links MPI.
    if readelf -d "$OZV_KIT_LIBRARY" | grep -q 'NEEDED.*mpi'; then fail "libozv-miga.so links MPI"; fi
    echo "libozv-miga.so needs: $(readelf -d "$OZV_KIT_LIBRARY" | grep NEEDED | sed 's/.*\[\(.*\)\]/\1/' | tr '\n' ' ')"
    ;;
identity)
    launch "${mpirun[@]}" -np 4 "${java[@]}" -cp "$classpath" $main identity
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^identical: true$"
    expect "^every worker evaluated: true$"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*, rank 3: [1-9][0-9]*$"
    expect_no_jni_warnings
    ;;
single-rank)
    # Outside any launcher: one rank, evaluating locally, after one line that says so.
    launch "${java[@]}" -cp "$classpath" $main identity
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^identical: true$"
    expect "^ozv-miga-mpi: this job has one rank .*evaluating on this process$"
    [ "$(grep -c 'evaluating on this process' "$work/out")" -eq 1 ] || fail "the line is not printed once"
    expect_no_jni_warnings
    ;;
cli-identity)
    cli=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --function rastrigin --dimensions 4 --islands 4 --population 10
        --generations 15 --seed 3 --stall 40 --quiet)
    launch "${cli[@]}" --csv "$work/local.csv" --json "$work/local.json"
    [ "$status" -eq 0 ] || fail "the local run's exit status is $status"
    cp "$work/out" "$work/local.out"
    launch "${mpirun[@]}" -np 3 "${cli[@]}" --mpi --csv "$work/mpi.csv" --json "$work/mpi.json"
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
    # The CSV without its elapsed-seconds column, the printed result and the JSON's result
    # without times are the local run's.
    cut -d, -f1,2,4- "$work/local.csv" > "$work/local.untimed"
    cut -d, -f1,2,4- "$work/mpi.csv" > "$work/mpi.untimed"
    [ "$(wc -l < "$work/mpi.untimed")" -eq 16 ] || fail "the CSV has not 15 generations"
    cmp "$work/local.untimed" "$work/mpi.untimed" || fail "the CSVs differ"
    grep -v '^designs evaluated by' "$work/out" | sed -E 's/[0-9.]+ s$/TIME/' > "$work/mpi.result"
    sed -E 's/[0-9.]+ s$/TIME/' "$work/local.out" > "$work/local.result"
    diff "$work/local.result" "$work/mpi.result" || fail "the printed results differ"
    # An external program as the objective: the workers run the program the options name.
    examples=$(dirname "$OZV_EXAMPLE")
    program=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --command "$examples/cantilever.sh {width} {height}"
        --variables "$examples/cantilever.csv" --islands 2 --population 10 --generations 4 --quiet)
    launch "${program[@]}" --csv "$work/local-program.csv"
    [ "$status" -eq 0 ] || fail "the local program run's exit status is $status"
    launch "${mpirun[@]}" -np 3 "${program[@]}" --mpi --csv "$work/mpi-program.csv"
    [ "$status" -eq 0 ] || fail "the program run's exit status under MPI is $status"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
    [ "$(wc -l < "$work/mpi-program.csv")" -eq 5 ] || fail "the program run's CSV has not 4 generations"
    cmp <(cut -d, -f1,2,4- "$work/local-program.csv") <(cut -d, -f1,2,4- "$work/mpi-program.csv") ||
        fail "the program runs' CSVs differ"
    # A journal and --cache (batches of the designs not seen yet): the same run, and run again
    # it is replayed from the journal with nothing evaluated. Open MPI's launcher replaces the
    # JVM's default java.library.path unless one is given, and the SQLite driver looks there.
    jni=$(dirname "$(dpkg -L libxerial-sqlite-jdbc-jni | grep -m1 '/libsqlitejdbc[.]so$')")
    cached=("$OZV_JAVA" "-D$mark" "-Djava.library.path=$jni" -jar "$OZV_CLI_JAR"
        --dimensions 3 --bits 4 --islands 4 --population 10 --generations 20 --cache --quiet)
    launch "${cached[@]}" --journal "$work/local.db" --csv "$work/local-cached.csv"
    [ "$status" -eq 0 ] || fail "the local cached run's exit status is $status"
    for round in first replayed; do
        launch "${mpirun[@]}" -np 3 "${cached[@]}" --mpi --journal "$work/mpi.db" --csv "$work/mpi-$round.csv"
        [ "$status" -eq 0 ] || fail "the $round cached run's exit status under MPI is $status"
        cmp <(cut -d, -f1,2,4- "$work/local-cached.csv") <(cut -d, -f1,2,4- "$work/mpi-$round.csv") ||
            fail "the $round cached run's CSV differs from the local one"
    done
    expect "^designs evaluated by rank 1: 0, rank 2: 0$"
    ;;
stop)
    launch "${mpirun[@]}" -np 3 "${java[@]}" -cp "$classpath" $main stop
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^stop signal: CANCELLED after 1 generations"
    expect "^interrupt: INTERRUPTED after 0 generations"
    expect "^a stopped evaluator in a run without its signal fails the run: true$"
    expect "^time limit: TIME_LIMIT \\(byTime\\(PT2.4S\\)\\) after 1 generations"
    expect "^stopped in time: true$"
    expect_no_jni_warnings
    ;;
remote-exception)
    launch_failing remote-exception
    expect "^cause: design [0-9]+ of generation [0-9]+ failed on rank 2 \\(host [^)]+\\): java.lang.IllegalStateException: boom at x0="
    expect "^remote class java.lang.IllegalStateException, message boom at x0=.*, rank 2, design [0-9]+, generation [0-9]+$"
    expect "^[[:space:]]+at com.zelkorant.plugin.optimization.miga.mpi.MpiScenario.lambda"
    expect_no_jni_warnings
    expect_nothing_left
    ;;
killed-worker)
    launch_failing killed-worker
    killed=$(sed -n 's/^rank 2 kills itself at \([0-9]*\) ms$/\1/p' "$work/out")
    [ -n "$killed" ] || fail "rank 2 did not kill itself"
    echo "the launcher ended $((ended - killed)) ms after the kill"
    expect_nothing_left
    ;;
silent-worker)
    launch_failing silent-worker
    expect "^cause: .*WorkerTimeoutException: rank 2 \\(host [^)]+\\) sent nothing for longer than the deadline of 1000 ms while evaluating design [0-9]+ of generation [0-9]+$"
    expect "^ozv-miga-mpi: aborting the job: rank 2"
    expect_nothing_left
    ;;
example)
    # The README's example, compiled and run against the two jars alone.
    mkdir "$work/classes" "$work/no-library"
    "$OZV_JAVAC" --release 17 -encoding UTF-8 -Xlint:all -Werror -cp "$OZV_KIT_JAR:$OZV_MPI_JAR" -d "$work/classes" \
        "$OZV_EXAMPLE" || fail "the example does not compile"
    launch "${mpirun[@]}" -np 3 "${java[@]}" -Djava.library.path="$work/no-library" \
        -cp "$OZV_KIT_JAR:$OZV_MPI_JAR:$work/classes" DistributedEvaluation
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^best value [0-9.E-]+ after [0-9]+ evaluations$"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
    expect_no_jni_warnings
    ;;
*)
    fail "no such scenario"
    ;;
esac
echo "mpi-scenario.sh $scenario: passed"
