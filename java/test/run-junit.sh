#!/usr/bin/env bash
# Runs the JVM test suite with the JUnit console launcher under -Xcheck:jni.
# Fails when the launcher fails or when its output shows any JNI warning.
#
# usage: run-junit.sh JAVA LIBRARY_DIR TEST_JAR LAUNCHER_JAR [launcher options...]
set -u

if [ "$#" -lt 4 ]; then
    echo "usage: $0 JAVA LIBRARY_DIR TEST_JAR LAUNCHER_JAR [launcher options...]" >&2
    exit 2
fi
java=$1 libdir=$2 testjar=$3 launcher=$4
shift 4

for f in "$java" "$testjar" "$launcher" "$libdir/libozv-miga.so"; do
    if [ ! -e "$f" ]; then
        echo "run-junit.sh: missing $f" >&2
        exit 2
    fi
done

# The filter passes the output through, counts JNI warning lines, and keeps a library that
# warns on every call from flooding the log: after the first 20 warnings it drops further
# warnings and the stack traces that follow them. A warning whose native frame matches the
# extended regular expression in RUN_JUNIT_IGNORED_NATIVE_FRAMES (for example the JDK's own
# font code, 'sun[.]font[.]') is left out with its trace and only counted apart.
# RUN_JUNIT_LIBRARY_PATH adds directories after the library's (the SQLite driver's JNI library).
"$java" -Xcheck:jni -Djava.library.path="$libdir${RUN_JUNIT_LIBRARY_PATH:+:$RUN_JUNIT_LIBRARY_PATH}" -jar "$launcher" \
    --class-path "$testjar" --scan-class-path \
    --disable-banner --details=tree --fail-if-no-tests \
    --config=junit.jupiter.execution.timeout.default="120 s" \
    --config=junit.jupiter.execution.timeout.thread.mode.default=SEPARATE_THREAD \
    "$@" 2>&1 |
awk -v shown=20 '
    BEGIN { ignoredFrames = ENVIRON["RUN_JUNIT_IGNORED_NATIVE_FRAMES"] }
    held != "" {
        if (ignoredFrames != "" && $0 ~ ("^[ \t]+at (" ignoredFrames ")")) {
            ignored++
            held = ""
            skipping = 1
            next
        }
        warnings++
        dropping = warnings > shown
        if (!dropping) { print held; fflush() }
        held = ""
    }
    skipping && /^[ \t]+(at |- )/ { next }
    { skipping = 0 }
    /WARNING in native method/ { held = $0; next }
    /WARNING: JNI|FATAL ERROR in native method/ {
        warnings++
        dropping = warnings > shown
        if (!dropping) { print; fflush() }
        next
    }
    dropping && /^[ \t]+at / { next }
    { dropping = 0; print; fflush() }
    END {
        if (held != "") { warnings++; print held }
        if (ignored > 0) printf "run-junit.sh: %d JNI warning(s) from native frames matching %s left out\n", ignored, ignoredFrames
        if (warnings > 0) {
            printf "run-junit.sh: %d JNI warning line(s) in the output\n", warnings
            exit 1
        }
    }'
statuses=("${PIPESTATUS[@]}")
launcher_status=${statuses[0]}
filter_status=${statuses[1]}

if [ "$launcher_status" -ne 0 ]; then
    echo "run-junit.sh: JVM tests failed (launcher status $launcher_status)" >&2
    exit "$launcher_status"
fi
if [ "$filter_status" -ne 0 ]; then
    echo "run-junit.sh: JVM tests failed: JNI warnings" >&2
    exit 1
fi
exit 0
