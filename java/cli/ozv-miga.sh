#!/bin/sh
# ozv-miga: the command-line optimiser of this installation, installed as PREFIX/bin/ozv-miga.
# It runs PREFIX/share/java/ozv-miga-cli.jar with the library of PREFIX/lib and the launcher of
# the user's programs PREFIX/libexec/ozv-miga-launch, on the java of JAVA_HOME when that is set,
# else the java on the PATH. `ozv-miga --help` lists the options.
self=$(readlink -f "$0")
prefix=$(dirname "$(dirname "$self")")
java=java
[ -n "${JAVA_HOME:-}" ] && java="$JAVA_HOME/bin/java"
exec "$java" -Djava.awt.headless=true -Dozv.miga.program="$(basename "$0")" \
    -Dozv.miga.library="$prefix/lib/libozv-miga.so" -Dozv.miga.launcher="$prefix/libexec/ozv-miga-launch" \
    -jar "$prefix/share/java/ozv-miga-cli.jar" "$@"
