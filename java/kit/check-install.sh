#!/usr/bin/env bash
# Installs the build under a fresh prefix and checks the layout a project outside this
# repository relies on: the shared library in lib/; the jar, its sources and Javadoc jars and
# its pom in share/java, with the coordinates, the manifest and the native libraries that
# check/ArtifactCheck.java checks. Then compiles an example against the installed jar and
# runs it with the installed library named explicitly. The command line: bin/ozv-miga runs an
# optimisation and names itself in its messages. With MPI=1 the MPI module's jar, sources,
# Javadoc and pom are checked the same way, and bin/ozv-miga --mpi runs under mpirun.
#
# usage: check-install.sh CMAKE BUILD_DIR JAVAC JAVA EXAMPLE EXPECTED MPI GROUP ARTIFACT VERSION MODULE PLATFORM...
set -euo pipefail
cmake=$1 build=$2 javac=$3 java=$4 source=$5 expected=$6 mpi=$7
shift 7
group=$1 version=$3 module=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "check-install.sh: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" > "$prefix/install.log"
files=(lib/libozv-miga.so share/java/ozv-miga.jar share/java/ozv-miga-sources.jar share/java/ozv-miga-javadoc.jar
    share/java/ozv-miga.pom bin/ozv-miga share/java/ozv-miga-cli.jar libexec/ozv-miga-launch)
if [ "$mpi" = 1 ]; then
    files+=(share/java/ozv-miga-mpi.jar share/java/ozv-miga-mpi-sources.jar share/java/ozv-miga-mpi-javadoc.jar
        share/java/ozv-miga-mpi.pom)
fi
for file in "${files[@]}"; do
    if [ ! -f "$prefix/$file" ]; then
        cat "$prefix/install.log" >&2
        fail "$file is not installed"
    fi
done
[ -x "$prefix/bin/ozv-miga" ] || fail "bin/ozv-miga is not executable"

"$java" "$(dirname "$0")/check/ArtifactCheck.java" "$prefix/share/java" "$@"
# On the module path each jar is the automatic module its manifest names.
expect_module() {
    "$java" --module-path "$prefix/share/java/$1" --describe-module "$2" > "$prefix/module.txt" 2>&1 || true
    grep -q "^$2 .* automatic$" "$prefix/module.txt" || {
        cat "$prefix/module.txt" >&2
        fail "$1 is not the automatic module $2"
    }
}
expect_module ozv-miga.jar "$module"
"$(dirname "$0")/run-example.sh" "$javac" "$java" "$prefix/share/java/ozv-miga.jar" "$source" "$expected" \
    -Dozv.miga.library="$prefix/lib/libozv-miga.so"

# The launcher, from another directory, on the JDK of the build: an optimisation, and a bad
# option in two lines that name the program as it was started.
launcher=$prefix/bin/ozv-miga
export JAVA_HOME
JAVA_HOME=$(dirname "$(dirname "$(readlink -f "$java")")")
cd "$prefix"
run_options=(--function sphere --dimensions 3 --islands 2 --population 10 --generations 5 --quiet)
"$launcher" "${run_options[@]}" > "$prefix/run.out" 2>&1 || {
    cat "$prefix/run.out" >&2
    fail "bin/ozv-miga failed"
}
grep -q "^completed: 5 generations, 100 evaluations" "$prefix/run.out" || {
    cat "$prefix/run.out" >&2
    fail "bin/ozv-miga did not run the optimisation"
}
# A program of --command starts under the installed launcher of programs, with no warning.
"$launcher" --command "sh -c 'echo 1'" --lower 0 --upper 1 --dimensions 1 --islands 1 --population 4 \
    --generations 2 --quiet > "$prefix/program.out" 2>&1 || {
    cat "$prefix/program.out" >&2
    fail "bin/ozv-miga --command failed"
}
if ! grep -q "^completed: 2 generations, 8 evaluations" "$prefix/program.out" ||
    grep -q "ozv-miga-launch" "$prefix/program.out"; then
    cat "$prefix/program.out" >&2
    fail "bin/ozv-miga --command did not run quietly under the installed launcher of programs"
fi
status=0
"$launcher" --generatoins > "$prefix/bad.out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a bad option exits with status $status, not 2"
[ "$(sed -n 1p "$prefix/bad.out")" = "ozv-miga: Unknown option: '--generatoins'" ] &&
    [ "$(sed -n 2p "$prefix/bad.out")" = "Try 'ozv-miga --help' for the list of options." ] || {
    cat "$prefix/bad.out" >&2
    fail "a bad option does not give the two lines that name ozv-miga"
}

if [ "$mpi" = 1 ]; then
    "$java" "$(dirname "$0")/check/ArtifactCheck.java" "$prefix/share/java" "$group" ozv-miga-mpi "$version" "$module.mpi"
    expect_module ozv-miga-mpi.jar "$module.mpi"
    # The installed command line finds the MPI jar beside it: the same run on two worker ranks.
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
    timeout 120 mpirun --oversubscribe --mca btl self,tcp --mca btl_tcp_if_include lo --mca oob_tcp_if_include lo \
        --mca mpi_yield_when_idle 1 -np 3 "$launcher" --mpi "${run_options[@]}" > "$prefix/mpi.out" 2>&1 || {
        cat "$prefix/mpi.out" >&2
        fail "bin/ozv-miga --mpi failed under mpirun"
    }
    grep -q "^designs evaluated by rank 1: [0-9]*, rank 2: [0-9]*$" "$prefix/mpi.out" &&
        diff <(grep -E '^best (value|design)' "$prefix/run.out") <(grep -E '^best (value|design)' "$prefix/mpi.out") || {
        cat "$prefix/mpi.out" >&2
        fail "bin/ozv-miga --mpi did not give the local run's result on two workers"
    }
fi
echo "check-install.sh: the kit$([ "$mpi" = 1 ] && echo ", the MPI module") and bin/ozv-miga are installed and work"
