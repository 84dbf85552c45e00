# Sourced by the steps that run inside the machines (busybox sh).

# Waits up to a minute for the file to hold the text.
wait_for() {
    for _ in $(seq 600); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "never seen in $1: $2"
    cat "$1"
    return 1
}

# Waits up to a minute for the path to exist.
wait_for_path() {
    for _ in $(seq 600); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    echo "never there: $1"
    return 1
}
