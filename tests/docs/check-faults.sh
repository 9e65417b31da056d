#!/usr/bin/env bash
# Runs DocsCheck over a small tree with one fault of each kind and fails unless both checks
# fail and name every fault: a guide the front page does not link, a link to no file, an anchor
# to no heading, a block that exits 1, a command in prose that stands in no block, a not-run
# line without a reason, a block without an info string, and an excerpt that its file does not
# hold. The blocks that are sound (two that run, one marked as not run) must not be named.
#
# usage: check-faults.sh JAVA DOCSCHECK_JAVA
set -euo pipefail
java=$1 check=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/build" "$tree/examples"
printf 'line one\nline two\nline three\n' > "$tree/examples/Sample.java"
cat > "$tree/README.md" <<'EOF'
# Front

[guide](docs/guide.md), [gone](docs/gone.md), [wrong anchor](docs/guide.md#no-such-heading),
[right anchor](docs/guide.md#a-heading-here).

```sh
test -d build && test -d examples && test -d docs && ! test -e README.md
touch written-by-the-first-block
```

```sh
test -f written-by-the-first-block
```
EOF
cat > "$tree/docs/guide.md" <<'EOF'
# Guide

## A heading, here

Run `./run --function sphere` to see it.

```sh
exit 1
```

```sh
# not run
echo never
```

```sh
# not run by ./test: it would take an hour
sleep 3600
```

```
no info string
```

```java examples/Sample.java
line one
line three
line two
```
EOF
cat > "$tree/docs/unlinked.md" <<'EOF'
# Unlinked
EOF
expect() {   # expect CHECK PATTERN...: the check fails and its output holds every pattern
    local mode=$1 status=0
    shift
    local arguments=("$mode" "$tree")
    [ "$mode" = commands ] && arguments+=("$tree/build")
    "$java" "$check" "${arguments[@]}" > "$tree/$mode.log" 2>&1 || status=$?
    if [ "$status" -ne 1 ]; then
        cat "$tree/$mode.log" >&2
        echo "check-faults.sh: DocsCheck $mode exited $status, not 1" >&2
        exit 1
    fi
    for pattern in "$@"; do
        if ! grep -Fq -- "$pattern" "$tree/$mode.log"; then
            cat "$tree/$mode.log" >&2
            echo "check-faults.sh: DocsCheck $mode did not report: $pattern" >&2
            exit 1
        fi
    done
}
expect links \
    "guide docs/unlinked.md is not linked from the front page" \
    "[gone](docs/gone.md) leads to no file" \
    "names no heading of docs/guide.md" \
    "3 fault(s)"
expect commands \
    "the command \`./run --function sphere\` stands in no shell block" \
    "write the first line as '# not run by ./test: REASON', got: # not run" \
    "a fenced block without an info string" \
    "the line 'line two' is not in examples/Sample.java" \
    "4 fault(s)"
# With the prose and the blocks mended, the failing block is the one fault, and the sound
# blocks ran: the front page's first block checks the scratch directory's shape, and its second
# finds what the first wrote, since a page's blocks share one directory.
cat > "$tree/docs/guide.md" <<'EOF'
# Guide

## A heading, here

```sh
exit 1
```

```sh
# not run by ./test: it would take an hour
sleep 3600
```

```java examples/Sample.java
line one
line three
```
EOF
expect commands "guide.md:5: exit status 1" "1 fault(s)"
grep -Fq "running $tree/README.md:11:" "$tree/commands.log" || {
    cat "$tree/commands.log" >&2
    echo "check-faults.sh: the front page's blocks did not run" >&2
    exit 1
}
echo "check-faults.sh: every fault reported"
