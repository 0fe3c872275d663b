#!/bin/sh
# The cross build's emulator: wine-run.sh WINE PROGRAM ARGUMENT... runs a Windows program
# under Wine. Under load a Wine process now and then ends with a failure before the program's
# first output (no line at all, where a GoogleTest program always writes one first); a
# GoogleTest program's listing or run is then started again, at most twice, rather than
# failing the whole test run. Any other program, and any run that wrote something, keeps its
# result.
wine=$1
shift
case " $* " in
*" --gtest_"*) ;;
*) exec "$wine" "$@" ;;
esac
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$out"
  status=$?
  if [ "$status" = 0 ] || [ -s "$out" ] || [ "$attempt" = 3 ]; then
    break
  fi
  echo "wine-run: $1 ended with $status before any output; starting it again" >&2
done
cat "$out"
exit "$status"
