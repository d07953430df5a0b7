# shellcheck shell=bash disable=SC2034
# Sourced by the kill trials. kill_at_random WINDOW COMMAND...: runs the command in the background, waits
# until it has printed its first line, kills it with SIGKILL after a random pause of up to WINDOW
# milliseconds, and waits for it. Sets `killed` to 1 when it was still running (else 0) and `printed` to the
# number of lines it printed.
kill_at_random() {
    local window=$1
    shift
    local log pid pause
    log=$(mktemp)
    "$@" >"$log" &
    pid=$!
    until [ -s "$log" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
    pause=$((RANDOM % window))
    sleep "$((pause / 1000)).$(printf %03d $((pause % 1000)))"
    killed=0
    if kill -9 "$pid" 2>/dev/null; then
        killed=1
    fi
    wait "$pid" 2>/dev/null
    printed=$(wc -l <"$log")
    rm -f "$log"
}
