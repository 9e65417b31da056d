#!/usr/bin/env bash
# Installs the build under a fresh prefix and checks the layout a project outside this
# repository relies on: the shared library in lib/; the jar, its sources and Javadoc jars and
# its pom in share/java, with the coordinates, the manifest and the native libraries that
# check/ArtifactCheck.java checks. Then compiles an example against the installed jar and
# runs it with the installed library named explicitly.
#
# usage: check-install.sh CMAKE BUILD_DIR JAVAC JAVA EXAMPLE EXPECTED GROUP ARTIFACT VERSION MODULE PLATFORM...
set -euo pipefail
cmake=$1 build=$2 javac=$3 java=$4 source=$5 expected=$6
shift 6
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" > "$prefix/install.log"
for file in lib/libozv-miga.so share/java/ozv-miga.jar share/java/ozv-miga-sources.jar \
        share/java/ozv-miga-javadoc.jar share/java/ozv-miga.pom; do
    if [ ! -f "$prefix/$file" ]; then
        echo "check-install.sh: $file is not installed" >&2
        cat "$prefix/install.log" >&2
        exit 1
    fi
done
"$java" "$(dirname "$0")/check/ArtifactCheck.java" "$prefix/share/java" "$@"
# On the module path the jar is the automatic module its manifest names.
module=$4
"$java" --module-path "$prefix/share/java/ozv-miga.jar" --describe-module "$module" > "$prefix/module.txt"
grep -q "^$module .* automatic$" "$prefix/module.txt" || {
    echo "check-install.sh: the jar is not the automatic module $module" >&2
    cat "$prefix/module.txt" >&2
    exit 1
}
"$(dirname "$0")/run-example.sh" "$javac" "$java" "$prefix/share/java/ozv-miga.jar" "$source" "$expected" \
    -Dozv.miga.library="$prefix/lib/libozv-miga.so"
