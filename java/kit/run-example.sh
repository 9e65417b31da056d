#!/usr/bin/env bash
# Compiles one example against a kit jar and runs it the way a user outside this repository
# would: nothing on the class path but the jar, and a java.library.path with no library in it,
# so the jar's own copy of libozv-miga.so is the one that loads. Fails unless the output
# matches EXPECTED (an extended regular expression).
#
# usage: run-example.sh JAVAC JAVA JAR SOURCE EXPECTED [java options...]
set -euo pipefail
if [ "$#" -lt 5 ]; then
    echo "usage: $0 JAVAC JAVA JAR SOURCE EXPECTED [java options...]" >&2
    exit 2
fi
javac=$1 java=$2 jar=$3 source=$4 expected=$5
shift 5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/classes" "$work/no-library"
"$javac" --release 17 -encoding UTF-8 -Xlint:all -Werror -cp "$jar" -d "$work/classes" "$source"
main=$(basename "$source" .java)
"$java" -Djava.library.path="$work/no-library" "$@" -cp "$jar:$work/classes" "$main" | tee "$work/output"
if ! grep -Eq "$expected" "$work/output"; then
    echo "run-example.sh: the output of $main does not match: $expected" >&2
    exit 1
fi
