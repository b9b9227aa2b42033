#!/usr/bin/env bash
# Runs a test program of the cross-build under wine (tools/wine-run.sh), as
# CTest's emulator. Now and then wine fails to start a program at all: it
# ends at once with a failure having printed nothing, not even wine's own
# report of a crash. A test program prints its first line as soon as it
# starts (its output unbuffered), so one that failed having printed nothing
# never ran: it is started once more, and that is said on standard error.
#
# Standard output goes on as it comes, so a run that a time limit cuts
# short still shows where it was. (Not for wineboot: the services it starts
# outlive it and would hold the output open.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
    # The pipeline ends once all of the output is through, with the
    # program's status.
    status=0
    "$here/wine-run.sh" "$@" 2>"$err" | tee "$out" || status=$?
    cat "$err" >&2
    if [[ $status -eq 0 || -s $out || -s $err || $attempt -eq 2 ]]; then
        exit "$status"
    fi
    echo "wine-test.sh: $1 ended at once with status $status and printed nothing:" \
        "wine did not start it; starting it again" >&2
done
