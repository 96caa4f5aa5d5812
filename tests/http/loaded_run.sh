#!/bin/sh
# Runs a test binary COPIES times at once on two cores, as a loaded two-core CI machine would:
# teardown races (connections still ending when a test's server stops) show only under load.
# Usage: loaded_run.sh COPIES BINARY [ARGS...]
copies=$1
shift
pids=""
i=0
while [ "$i" -lt "$copies" ]; do
  taskset -c 0,1 "$@" >"${TMPDIR:-/tmp}/loaded-run-$$-$i.log" 2>&1 &
  pids="$pids $!"
  i=$((i + 1))
done
failed=0
i=0
for pid in $pids; do
  if ! wait "$pid"; then
    failed=1
    cat "${TMPDIR:-/tmp}/loaded-run-$$-$i.log"
  fi
  rm -f "${TMPDIR:-/tmp}/loaded-run-$$-$i.log"
  i=$((i + 1))
done
exit $failed
