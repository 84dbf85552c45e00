# Sourced by the black-box scripts: how they fail, and how they run the program.

fail() {
    echo "$*" >&2
    exit 1
}

# Runs the program with no input; its output and errors, without carriage returns and Wine's and
# Qt's own chatter, in out.txt and err.txt, and its status in $status.
run() {
    status=0
    "$@" >out.raw 2>err.raw </dev/null || status=$?
    tr -d '\r' <out.raw >out.txt
    tr -d '\r' <err.raw | grep -v -e QStandardPaths -e '^[0-9a-f]*:\(err\|fixme\):' >err.txt || true
}
