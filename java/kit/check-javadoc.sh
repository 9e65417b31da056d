#!/usr/bin/env bash
# Runs javadoc with every doclint check over a module's sources and fails on any warning or
# error, printing them: the public API is documented in full, or the build says where not.
#
# usage: check-javadoc.sh JAVADOC SOURCE_DIR [javadoc options...]
set -uo pipefail
javadoc=$1 sources=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packages=$(cd "$sources" && find . -name '*.java' -printf '%h\n' | sed 's|^\./||; s|/|.|g' | sort -u)
"$javadoc" "$@" -Xdoclint:all -Xmaxwarns 10000 -Xmaxerrs 10000 -quiet -d "$work/doc" \
    -sourcepath "$sources" $packages > "$work/log" 2>&1
status=$?
if [ "$status" -ne 0 ] || grep -Eq "(warning|error)" "$work/log"; then
    cat "$work/log" >&2
    echo "check-javadoc.sh: javadoc -Xdoclint:all reports $(grep -c ': warning:' "$work/log") warnings and $(grep -c ': error:' "$work/log") errors (status $status)" >&2
    exit 1
fi
echo "check-javadoc.sh: javadoc -Xdoclint:all: no warning over $(echo $packages | wc -w) packages"
