#!/usr/bin/env bash
# Kills the profile saver with SIGKILL at random moments of its first save of a profile that reads with a
# fallback (one client without a stage), which keeps the file it replaces aside; then checks that the
# profile file is there and opens, and that a copy kept aside is the earlier file byte for byte. Each round
# starts again from the same earlier file. Run inside the test wrapper so it has a keyring of its own:
#   tests/peers/isolated.sh tools/killtrial/fallback-kill-trial.sh build/tools/killtrial/profile_saver 40 11
set -uo pipefail
saver=$1
rounds=${2:-40}
megabytes=${3:-11}
# How long after the profile is read a kill may come, in milliseconds: about the first save's length.
window=${4:-300}
folder="${XDG_DATA_HOME:-$HOME/.local/share}/Nomira"
# shellcheck source=kill-at-random.sh
. "$(dirname "$(realpath "$0")")/kill-at-random.sh"
fixture=$(mktemp "${TMPDIR:-/tmp}/nomira-fallback.XXXXXX")
trap 'rm -f "$fixture"' EXIT
"$saver" --fallback-fixture --megabytes "$megabytes" || exit 1
cp "$folder/profile.enc" "$fixture"
kills=0
landed=0
kept=0
lost=0
unreadable=0
copies_wrong=0
for ((i = 0; i < rounds; i++)); do
    rm -f "$folder"/profile.enc*
    cp "$fixture" "$folder/profile.enc"
    kill_at_random "$window" "$saver" --announce
    kills=$((kills + killed))
    copies=("$folder"/profile.enc.unreadable-*)
    [ -e "${copies[0]}" ] || copies=()
    kept=$((kept + ${#copies[@]}))
    for copy in "${copies[@]}"; do
        cmp -s "$copy" "$fixture" || copies_wrong=$((copies_wrong + 1))
    done
    if [ ! -e "$folder/profile.enc" ]; then
        lost=$((lost + 1))
        echo "round $i: no profile file; copies: ${copies[*]:-none}" >&2
        continue
    fi
    if ! cmp -s "$folder/profile.enc" "$fixture"; then
        landed=$((landed + 1))
        # The earlier file was replaced: its copy must have been kept.
        if [ ${#copies[@]} -eq 0 ]; then
            lost=$((lost + 1))
            echo "round $i: replaced without a copy kept" >&2
        fi
    fi
    if ! "$saver" --opens; then
        unreadable=$((unreadable + 1))
        echo "round $i: the profile file does not open" >&2
    fi
done
echo "rounds=$rounds megabytes=$megabytes kills=$kills first_saves_landed=$landed copies_kept=$kept" \
    "copies_not_the_earlier_file=$copies_wrong lost=$lost unreadable=$unreadable"
[ "$lost" -eq 0 ] && [ "$unreadable" -eq 0 ] && [ "$copies_wrong" -eq 0 ]
