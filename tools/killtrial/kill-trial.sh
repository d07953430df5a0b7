#!/usr/bin/env bash
# Kills the profile saver with SIGKILL at random moments during its saves, then checks the profile still
# opens. Run inside the test wrapper so it has a keyring of its own:
#   tests/peers/isolated.sh tools/killtrial/kill-trial.sh build/tools/killtrial/profile_saver 600
set -uo pipefail
saver=$1
rounds=${2:-600}
kills=0
unreadable=0
saves=0
leftovers=0
folder="${XDG_DATA_HOME:-$HOME/.local/share}/Nomira"
# shellcheck source=kill-at-random.sh
. "$(dirname "$(realpath "$0")")/kill-at-random.sh"
for ((i = 0; i < rounds; i++)); do
    # Once saving is under way, kill somewhere inside the next saves.
    kill_at_random 400 "$saver"
    kills=$((kills + killed))
    saves=$((saves + printed))
    # Temporaries of interrupted saves; the next start removes them.
    leftovers=$((leftovers + $(ls "$folder" | grep -cE '^profile\.enc\.[A-Za-z0-9]{6}$')))
    if ! "$saver" --check; then
        unreadable=$((unreadable + 1))
    fi
done
echo "kills=$kills saves_finished=$saves unreadable=$unreadable temporaries_left_then_removed=$leftovers"
[ "$unreadable" -eq 0 ]
