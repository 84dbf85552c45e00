# The steps run inside the machine (busybox sh), each ending with one line
# "SONVIK-VM-RESULT STEP STATUS".
#   steps.sh SOAK_CYCLES
soak_cycles=$1
only=${2:-}  # one step alone, when looking into it
export SONVIK_MODEL_VERBOSE=${SONVIK_MODEL_VERBOSE:-}

. /vm/common.sh

# The plain program needs a display or an off-screen one; only --run and --console fall back to
# off-screen by themselves (the scenarios above rely on that).
step_claims() {
    export QT_QPA_PLATFORM=offscreen
    /vm/sonvik_dongle_model idle 2 >/tmp/model.log 2>&1 &
    model=$!
    # --device takes the dongle it names, though another comes first and is free, and finds it
    # again after an unplug.
    sonvik --device MODEL2 --trace /tmp/d.trace 2>/dev/null &
    chosen=$!
    wait_for /tmp/d.trace "note dongle found" || return 1
    kill -USR1 $model
    for _ in $(seq 600); do
        [ "$(grep -c 'note dongle found' /tmp/d.trace)" -ge 2 ] && break
        sleep 0.1
    done
    grep 'note dongle found' /tmp/d.trace
    test "$(grep -c 'note dongle found: .* serial MODEL2 ' /tmp/d.trace)" -eq 2 || return 1
    test "$(grep -c 'note dongle found' /tmp/d.trace)" -eq 2 || return 1
    kill -TERM $chosen
    wait $chosen
    sonvik --trace /tmp/a.trace 2>/dev/null &
    first=$!
    wait_for /tmp/a.trace "note dongle found" || return 1
    sonvik --trace /tmp/b.trace 2>/dev/null &
    second=$!
    wait_for /tmp/b.trace "note dongle found" || return 1
    sonvik --list >/tmp/list.txt
    cat /tmp/list.txt
    test "$(grep -c ' held$' /tmp/list.txt)" -eq 2 || return 1
    first_node=$(sed -n 's/.*note dongle found: \([^ ]*\) .*/\1/p' /tmp/a.trace)
    second_node=$(sed -n 's/.*note dongle found: \([^ ]*\) .*/\1/p' /tmp/b.trace)
    test "$first_node" != "$second_node" || return 1
    kill -TERM $first
    wait $first
    sonvik --trace /tmp/c.trace 2>/dev/null &
    third=$!
    wait_for /tmp/c.trace "note dongle found" || return 1
    third_node=$(sed -n 's/.*note dongle found: \([^ ]*\) .*/\1/p' /tmp/c.trace)
    echo "first $first_node, second $second_node, third $third_node"
    test "$third_node" = "$first_node" || return 1
    grep 'note dongle found' /tmp/c.trace
    kill -TERM $second $third
    wait $second $third
    kill $model
    wait $model
}

step_soak() {
    export QT_QPA_PLATFORM=offscreen
    sonvik --trace /tmp/soak.trace 2>/dev/null &
    program=$!
    /vm/sonvik_dongle_model soak "$soak_cycles" $program
    status=$?
    kill -TERM $program
    wait $program
    found=$(grep -c 'note dongle found' /tmp/soak.trace)
    echo "the trace notes the dongle found $found times"
    test $status -eq 0 && test "$found" -eq $((soak_cycles + 101))  # with the 100 warm-up cycles
}

for step in claims soak; do
    [ -z "$only" ] || [ "$only" = "$step" ] || continue
    "step_$step"
    echo "SONVIK-VM-RESULT $step $?"
done
