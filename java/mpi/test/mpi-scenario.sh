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
# The command line started with java -jar names itself so in its messages.
cli_name='java -jar [^ :]*ozv-miga-cli[.]jar'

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

# Waits, up to 60 s, for a rank to reach the point where it stops and writes $work/point, while
# the launcher $1 runs.
await_point() {
    local tries
    for tries in $(seq 600); do
        [ -s "$work/point" ] && return 0
        kill -0 "$1" 2> /dev/null || fail "the job ended before reaching the point of the kill"
        sleep 0.1
    done
    fail "no rank reached the point of the kill in 60 s"
}

# True when process $1 has the journal $2 (or its -wal, -shm or -lock file) open. No pipe into
# grep -q: under pipefail, grep leaving early would fail the pipe by the SIGPIPE it leaves ls.
holds_journal() {
    local fd
    for fd in "/proc/$1/fd/"*; do
        case "$(readlink "$fd" 2> /dev/null)" in "$2"*) return 0 ;; esac
    done
    return 1
}

# Whether process $1 runs: a zombie does not count (a killed child whose parent is gone waits for
# an init process to reap it, and a container may have none).
runs() {
    local state
    state=$(sed -n 's/^[^)]*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2> /dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Waits, up to 60 s, until the job's output in $work/out shows generation 20, while the launcher
# $1 runs.
wait_for_generation_20() {
    local tries
    for tries in $(seq 600); do
        grep -Eq '^generation +20 ' "$work/out" && return 0
        kill -0 "$1" 2> /dev/null || fail "the job ended before generation 20"
        sleep 0.1
    done
    fail "the job did not reach generation 20 in 60 s"
}

# Starts the job "${@:3}" in the background, output to $work/out, waits with $2 (a function given
# the launcher's pid) for the moment, sends signal $1 to the launcher and waits for the job: it
# must end within 10 s. Sets status.
signal_job() {
    local signal=$1 moment=$2 launcher start
    shift 2
    timeout 60 "$@" > "$work/out" 2>&1 &
    launcher=$!
    "$moment" $launcher
    # To the launcher itself, the child of timeout.
    kill -"$signal" "$(pgrep -P $launcher)"
    start=$SECONDS
    wait $launcher
    status=$?
    grep -v '^generation ' "$work/out"
    echo "-- exit status $status $((SECONDS - start)) s after SIG$signal"
    [ "$status" -ne 124 ] || fail "the job hung after SIG$signal"
    [ $((SECONDS - start)) -le 10 ] || fail "the job took $((SECONDS - start)) s to end after SIG$signal"
}

# The rank of process $1 in its job, from the environment the launcher gave it.
rank_of() {
    tr '\0' '\n' < "/proc/$1/environ" 2> /dev/null | sed -n 's/^OMPI_COMM_WORLD_RANK=//p'
}

# Starts the job "$@" in the background and waits for a rank to reach the point of the kill;
# checks that rank 0 alone holds the journal $journal, then kills $victim (worker: the stopped
# worker; rank0: rank 0) with SIGKILL and checks that the launcher ends non-zero within 10 s.
kill_mid_run() {
    rm -rf "$work/point" "$work/point.d" "$work/calls"
    touch "$work/armed"
    timeout 60 "$@" > "$work/out" 2>&1 &
    local launcher=$!
    await_point $launcher
    local stopped pid holders=()
    stopped=$(cut -d' ' -f1 "$work/point")
    for pid in $(pgrep -f -- "-D$mark"); do
        if holds_journal "$pid" "$journal"; then holders+=("$pid"); fi
    done
    [ "${#holders[@]}" -eq 1 ] || fail "${#holders[@]} processes of the job hold the journal, not 1"
    [ "$(rank_of "${holders[0]}")" = 0 ] || fail "the journal is held by rank $(rank_of "${holders[0]}"), not 0"
    [ "$(rank_of "$stopped")" -gt 0 ] || fail "the stopped process $stopped is not a worker"
    local start=$SECONDS
    if [ "$victim" = worker ]; then kill -9 "$stopped"; else kill -9 "${holders[0]}"; fi
    wait $launcher
    status=$?
    cat "$work/out"
    echo "-- the launcher ended with status $status $((SECONDS - start)) s after the $victim was killed"
    [ "$status" -ne 0 ] || fail "the launcher's exit status is 0"
    [ "$status" -ne 124 ] || fail "the launcher hung"
    [ $((SECONDS - start)) -le 10 ] || fail "the launcher took $((SECONDS - start)) s to end"
    rm -f "$work/armed"
}

case "$scenario" in
separation)
    # The kit's library never links MPI.
    needed=$(readelf -d "$OZV_KIT_LIBRARY" | grep NEEDED)
    case "$needed" in *mpi*) fail "libozv-miga.so links MPI: $needed" ;; esac
    echo "libozv-miga.so needs: $(sed 's/.*\[\(.*\)\]/\1/' <<< "$needed" | tr '\n' ' ')"
    ;;
identity)
    launch "${mpirun[@]}" -np 4 "${java[@]}" -cp "$classpath" $main identity
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^identical: true$"
    expect "^every worker evaluated: true$"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*, rank 3: [1-9][0-9]*$"
    expect_no_jni_warnings
    ;;
staged)
    launch "${mpirun[@]}" -np 3 "${java[@]}" -cp "$classpath" $main staged
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^staged run: 3 stages, best found in stage [1-3], best "
    expect "^stopped staged run: EVALUATION_LIMIT after 15 generations in stage 2$"
    expect "^identical: true$"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
    expect_no_jni_warnings
    ;;
single-rank)
    # Outside any launcher: one rank, evaluating locally, after one line that says so.
    launch "${java[@]}" -cp "$classpath" $main identity
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect "^identical: true$"
    expect "^ozv-miga-mpi: this job has one rank \\(not started by mpirun or srun\\?\\): evaluating on this process$"
    [ "$(grep -c 'evaluating on this process' "$work/out")" -eq 1 ] || fail "the line is not printed once"
    expect_no_jni_warnings
    # Under a launcher with one rank the line does not ask whether a launcher started it.
    launch "${mpirun[@]}" -np 1 "${java[@]}" -cp "$classpath" $main identity
    [ "$status" -eq 0 ] || fail "exit status $status under the launcher"
    expect "^identical: true$"
    expect "^ozv-miga-mpi: this job has one rank: evaluating on this process$"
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
cli-program-modes)
    # A server per worker rank, and a batch per design a worker receives: the local run's results.
    examples=$(dirname "$OZV_EXAMPLE")
    base=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --lower -1 --upper 1 --dimensions 3 --islands 2 --population 6
        --quiet)
    server=(--serve --command "sh -c 'echo \$\$ >> $work/servers; exec $examples/sum_of_squares_server.sh'")
    batch=(--batch-command "$examples/sum_of_squares_batch.py {designs} {values}")
    for mode in server batch; do
        declare -n options=$mode
        launch "${base[@]}" --generations 4 "${options[@]}" --threads 2 --csv "$work/local-$mode.csv"
        [ "$status" -eq 0 ] || fail "the local $mode run's exit status is $status"
        rm -f "$work/servers"
        launch "${mpirun[@]}" -np 3 "${base[@]}" --generations 4 "${options[@]}" --mpi --csv "$work/mpi-$mode.csv"
        [ "$status" -eq 0 ] || fail "the $mode run's exit status under MPI is $status"
        expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
        cmp <(cut -d, -f1,2,4- "$work/local-$mode.csv") <(cut -d, -f1,2,4- "$work/mpi-$mode.csv") ||
            fail "the $mode run's CSV under MPI differs from the local one"
        if [ $mode = server ]; then
            [ "$(wc -l < "$work/servers")" -eq 2 ] || fail "$(wc -l < "$work/servers") servers started, not one per worker"
            sleep 1
            for pid in $(cat "$work/servers"); do
                ! runs "$pid" || fail "server $pid still runs"
            done
        fi
    done
    # A time limit with servers that hang after 2 s, in a sleep that no other test, nor this
    # scenario run by another build at the same time, sleeps: the job ends soon after it, with
    # the generations that completed, and no server is left.
    sleeper="sleep 1987.$$"
    hang=(--serve --command "sh -c 'echo \$\$ >> $work/hanging; s=\$(date +%s); while read l; do
        [ \$((\$(date +%s) - s)) -ge 2 ] && $sleeper; echo 1; done'")
    launch timeout 60 "${mpirun[@]}" -np 3 "${base[@]}" --generations 100000 --time-limit 3s --mpi "${hang[@]}"
    [ "$status" -eq 0 ] || fail "the time-limited run's exit status under MPI is $status"
    expect "^time limit: [1-9][0-9]* generations"
    [ "$seconds" -le 20 ] || fail "the time-limited run took $seconds s"
    sleep 1
    for pid in $(cat "$work/hanging"); do
        ! runs "$pid" || fail "hanging server $pid still runs"
    done
    for pid in $(pgrep -f "$sleeper"); do
        ! runs "$pid" || fail "a hanging server's sleep is left"
    done
    expect_nothing_left
    ;;
cli-signal)
    # kill -USR1 of the launcher, which forwards it to every rank, ends the job as Ctrl-C ends a
    # local run: rank 0 reports the generations before the one under way as cancelled, writes
    # its files and exits 130, and the launcher with it.
    cli=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --function rastrigin --dimensions 4 --islands 4 --population 10
        --seed 3 --progress lines)
    signal_job USR1 wait_for_generation_20 "${mpirun[@]}" -np 3 "${cli[@]}" --progress-every 1 \
        --generations 1000000 --mpi --csv "$work/mpi.csv"
    [ "$status" -eq 130 ] || fail "exit status $status, not 130"
    generations=$(sed -En 's/^cancelled: ([0-9]+) generations, .*/\1/p' "$work/out")
    [ "${generations:-0}" -ge 20 ] || fail "no cancelled result of 20 generations or more"
    expect "^designs evaluated by rank 1: [1-9][0-9]*, rank 2: [1-9][0-9]*$"
    # The generations that ran are a local run's of that many generations.
    cp "$work/out" "$work/mpi.out"
    launch "${cli[@]}" --generations "$generations" --csv "$work/local.csv"
    [ "$status" -eq 0 ] || fail "the local run's exit status is $status"
    cmp <(cut -d, -f1,2,4- "$work/local.csv") <(cut -d, -f1,2,4- "$work/mpi.csv") || fail "the CSVs differ"
    diff <(grep -E '^best (value|design)' "$work/mpi.out") <(grep -E '^best (value|design)' "$work/out") ||
        fail "the cancelled result differs from the local run's"
    expect_nothing_left
    # A program under way on a worker is ended as locally: the job does not wait for it.
    here=$(cd "$(dirname "$0")" && pwd)
    touch "$work/armed"
    signal_job USR1 await_point "${mpirun[@]}" -np 3 "$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --mpi --quiet \
        --command "$here/stopping-program.sh $work {x}" --dimensions 2 --lower -5 --upper 5 --islands 2 \
        --population 10 --generations 6
    program=$(cut -d' ' -f2 "$work/point")
    if runs "$program"; then
        kill "$program"
        fail "the program under way on a worker was left running"
    fi
    [ "$status" -eq 130 ] || fail "exit status $status, not 130, with a program under way"
    expect "^cancelled: 1 generation, 20 evaluations"
    expect_nothing_left
    # The launcher's own Ctrl-C sends every rank SIGTERM, and SIGKILL a second later: rank 0
    # still reports the cancelled result and writes its CSV, though the launcher's status is its
    # own (1), not 130. (Few progress lines: the launcher stops reading the ranks' output as it
    # ends them, and a rank 0 still writing lines then waits for the SIGKILL.)
    rm -f "$work/mpi.csv"
    signal_job INT wait_for_generation_20 "${mpirun[@]}" -np 3 "${cli[@]}" --progress-every 20 \
        --generations 1000000 --mpi --csv "$work/mpi.csv"
    [ "$status" -ne 0 ] || fail "exit status 0 after the launcher's SIGINT"
    generations=$(sed -En 's/^cancelled: ([0-9]+) generations, .*/\1/p' "$work/out")
    [ "${generations:-0}" -ge 20 ] || fail "no cancelled result of 20 generations or more after SIGINT"
    [ "$(wc -l < "$work/mpi.csv")" -eq $((generations + 1)) ] || fail "the CSV has not $generations generations"
    expect_nothing_left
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
    host=$(sed -En 's/^cause: .*WorkerTimeoutException: rank 2 \(host ([^)]+)\).*/\1/p' "$work/out")
    expect "^silent worker: rank 2, host $host, design [0-9]+, generation [0-9]+$"
    expect_nothing_left
    # The command line's --worker-timeout: a program that hangs on a worker, with no
    # --eval-timeout, ends the job with the worker's rank and host instead of a hang.
    here=$(cd "$(dirname "$0")" && pwd)
    touch "$work/armed"
    launch timeout 60 "${mpirun[@]}" -np 3 "$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --mpi --worker-timeout 1s \
        --command "$here/stopping-program.sh $work {x}" --dimensions 2 --lower -5 --upper 5 --islands 2 \
        --population 10 --generations 6 --quiet
    kill "$(cut -d' ' -f2 "$work/point")" 2> /dev/null
    [ "$status" -ne 0 ] || fail "the command line's exit status is 0"
    [ "$status" -ne 124 ] || fail "the command line hung"
    [ "$seconds" -le 15 ] || fail "the command line took $seconds s"
    expect "^$cli_name: .*rank [12] \\(host [^)]+\\) sent nothing for longer than the deadline of 1000 ms while evaluating design [0-9]+ of generation [0-9]+$"
    expect_nothing_left
    ;;
journal)
    # A kit run with journal(Path) on an MpiCluster evaluator, killed mid-run (a worker, then rank
    # 0) and started again with the same command: the result and CSV are the uninterrupted run's.
    kit=("${mpirun[@]}" -np 3 "${java[@]}" -cp "$classpath:$OZV_SQLITE_JAR" $main journal)
    launch "${kit[@]}" "$work/whole.db" "$work"
    [ "$status" -eq 0 ] || fail "the uninterrupted run's exit status is $status"
    expect "^from the journal: 0 generations; evaluated: 480 designs$"
    grep -Ev '^(from the journal|designs evaluated by)' "$work/out" > "$work/whole.result"
    for victim in worker rank0; do
        journal="$work/$victim.db"
        kill_mid_run "${kit[@]}" "$journal" "$work"
        launch "${kit[@]}" "$journal" "$work"
        [ "$status" -eq 0 ] || fail "the resumed run's exit status is $status"
        expect_no_jni_warnings
        replayed=$(sed -n 's/^from the journal: \([0-9]*\) generations; evaluated: \([0-9]*\) designs$/\1 \2/p' "$work/out")
        read -r generations designs <<< "$replayed"
        [ "${generations:-0}" -ge 1 ] || fail "the resumed run replayed no generation: '$replayed'"
        [ $((generations * 40 + designs)) -eq 480 ] || fail "replayed and evaluated do not make the run: '$replayed'"
        grep -Ev '^(from the journal|designs evaluated by)' "$work/out" > "$work/resumed.result"
        diff "$work/whole.result" "$work/resumed.result" || fail "the resumed run after killing the $victim differs"
    done
    expect_nothing_left
    ;;
cli-journal)
    # mpirun ... --mpi --journal FILE, with a program as the objective: killed mid-run (a worker,
    # then rank 0), the same command resumes and gives the uninterrupted run's result and CSV.
    here=$(cd "$(dirname "$0")" && pwd)
    program=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --command "$here/stopping-program.sh $work {x}"
        --dimensions 3 --lower -5 --upper 5 --islands 2 --population 10 --generations 6 --seed 5 --quiet)
    launch "${mpirun[@]}" -np 3 "${program[@]}" --mpi --journal "$work/whole.db" --csv "$work/whole.csv"
    [ "$status" -eq 0 ] || fail "the uninterrupted run's exit status is $status"
    [ "$(wc -l < "$work/calls")" -eq 120 ] || fail "the uninterrupted run did not evaluate 120 designs"
    grep -v '^designs evaluated by' "$work/out" | sed -E 's/[0-9.]+ s$/TIME/' > "$work/whole.result"
    for victim in worker rank0; do
        journal="$work/$victim.db"
        kill_mid_run "${mpirun[@]}" -np 3 "${program[@]}" --mpi --journal "$journal" --csv "$work/$victim.csv"
        kill "$(cut -d' ' -f2 "$work/point")" 2> /dev/null
        rm -f "$work/calls"
        launch "${mpirun[@]}" -np 3 "${program[@]}" --mpi --journal "$journal" --csv "$work/$victim.csv"
        [ "$status" -eq 0 ] || fail "the resumed run's exit status is $status"
        # Each generation replayed is one of 20 designs that the program does not see again.
        calls=$(wc -l < "$work/calls")
        [ "$calls" -lt 120 ] && [ $((calls % 20)) -eq 0 ] || fail "the resumed run evaluated $calls designs"
        grep -v '^designs evaluated by' "$work/out" | sed -E 's/[0-9.]+ s$/TIME/' > "$work/resumed.result"
        diff "$work/whole.result" "$work/resumed.result" || fail "the printed result after killing the $victim differs"
        cmp <(cut -d, -f1,2,4- "$work/whole.csv") <(cut -d, -f1,2,4- "$work/$victim.csv") ||
            fail "the CSV after killing the $victim differs"
    done
    expect_nothing_left
    ;;
cli-program-failures)
    # A program that fails on some designs and hangs on others, on the workers as locally: with
    # --on-failure nan the same NaNs, result and CSV; without, the run ends with the design's message.
    here=$(cd "$(dirname "$0")" && pwd)
    program=("$OZV_JAVA" "-D$mark" -jar "$OZV_CLI_JAR" --command "$here/failing-program.sh {x1} {x2}"
        --dimensions 2 --lower -5 --upper 5 --islands 2 --population 6 --generations 3 --seed 2 --quiet
        --eval-timeout 0.5s)
    launch "${program[@]}" --on-failure nan --csv "$work/local.csv"
    [ "$status" -eq 0 ] || fail "the local run's exit status is $status"
    local_failures=$(sed -En "s/^$cli_name: ([0-9]*) evaluations? of the program failed and w.* recorded as NaN$/\\1/p" "$work/out")
    [ "${local_failures:-0}" -ge 2 ] || fail "the local run recorded ${local_failures:-no} failures"
    expect "failing-program.sh exited with status 3 on design \\(x1="
    expect "^  \\| solver diverged at x1="
    expect "failing-program.sh ran longer than the timeout of 0.5s on design \\(x1="
    launch "${mpirun[@]}" -np 3 "${program[@]}" --mpi --on-failure nan --csv "$work/mpi.csv"
    [ "$status" -eq 0 ] || fail "the MPI run's exit status is $status"
    mpi_failures=$(sed -En "s/^$cli_name: rank [12]: ([0-9]*) evaluations? of the program failed and w.* recorded as NaN$/\\1/p" "$work/out" | awk '{ s += $1 } END { print s }')
    [ "${mpi_failures:-0}" = "$local_failures" ] || fail "the workers recorded ${mpi_failures:-no} failures, not $local_failures"
    cmp <(cut -d, -f1,2,4- "$work/local.csv") <(cut -d, -f1,2,4- "$work/mpi.csv") || fail "the CSVs differ"
    launch timeout 60 "${mpirun[@]}" -np 3 "${program[@]}" --mpi
    [ "$status" -eq 1 ] || fail "a failed program under MPI exits with status $status, not 1"
    # Rank 0 names the design, the rank, the status and the program's last lines of standard error.
    expect "^$cli_name: the objective failed in generation 1: design [0-9]+ of generation 1 failed on rank [12] \\(host [^)]+\\): .*failing-program.sh (exited with status 3|ran longer than the timeout of 0.5s) on design \\(x1="
    if grep -q "failing-program.sh exited with status 3" "$work/out"; then
        expect "^its last lines of standard error:$"
        expect "^  \\| solver diverged at x1="
    fi
    expect_nothing_left
    ;;
example)
    # The commands of docs/mpi.md, from the checkout and as printed but for the build directory's
    # place and where the classes go: javac against the build's two jars alone, then the
    # launcher (with this script's loopback settings, and as root the two variables it needs).
    mkdir "$work/classes" "$work/no-library"
    checkout=$(cd "$(dirname "$OZV_EXAMPLE")/.." && pwd)
    jars=$(realpath --relative-to="$checkout" "$OZV_KIT_JAR"):$(realpath --relative-to="$checkout" "$OZV_MPI_JAR")
    cd "$checkout"
    "$OZV_JAVAC" -Xlint:all -Werror -cp "$jars" -d "$work/classes" examples/DistributedEvaluation.java ||
        fail "the example does not compile"
    launch "${mpirun[@]}" -np 3 "${java[@]}" -Djava.library.path="$work/no-library" \
        -cp "$jars:$work/classes" DistributedEvaluation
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
