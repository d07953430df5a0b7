#!/usr/bin/env bash
# Kills a campaign run with SIGKILL at random moments while it sends to the test SMTP server, then checks
# that the count the profile holds equals the number of messages the server received, or is one ahead: the
# count is on disk before its message goes to the server, so a kill while the message is on its way counts
# it (handovers); a message received without its count is a mismatch. Starts its own
# certificates and SMTP server in a scratch folder. Run inside the test wrapper:
#   tests/peers/isolated.sh tools/killtrial/campaign-kill-trial.sh build/tools/killtrial/campaign_sender 80
set -uo pipefail
sender=$1
rounds=${2:-80}
recipients=${3:-20}
here=$(dirname "$(realpath "$0")")
# shellcheck source=kill-at-random.sh
. "$here/kill-at-random.sh"
peers_scripts="$here/../../tests/peers"
peers=$(mktemp -d "${TMPDIR:-/tmp}/nomira-campaign-trial.XXXXXX")
trap '"$peers_scripts/smtp.sh" stop "$peers"; rm -rf "$peers"' EXIT
"$peers_scripts/make-certs.sh" "$peers/certs" >/dev/null || exit 1
"$peers_scripts/smtp.sh" start "$peers" || exit 1
kills=0
mismatches=0
handovers=0
delivered=0
for ((i = 0; i < rounds; i++)); do
    tag="trial$$-$i"
    # A run of 20 takes about 2 s here: kill anywhere in it, sometimes after it ended.
    kill_at_random 3000 "$sender" "$peers" send "$tag" "$recipients"
    kills=$((kills + killed))
    result=$("$sender" "$peers" check "$tag")
    status=$?
    delivered=$((delivered + $(sed -n 's/.*received=//p' <<<"$result")))
    if [ "$status" -eq 3 ]; then
        handovers=$((handovers + 1))
    elif [ "$status" -ne 0 ]; then
        mismatches=$((mismatches + 1))
        echo "round $i: $result" >&2
    fi
done
echo "rounds=$rounds kills=$kills delivered=$delivered handovers=$handovers mismatches=$mismatches"
[ "$mismatches" -eq 0 ]
