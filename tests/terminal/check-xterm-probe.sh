#!/usr/bin/env bash
# The line-width question asked of a real xterm, on a private X server, at
# even and odd widths: xterm draws double-width lines at every width, so
# every answer must mean double width (at 227 columns, xterm maximised on a
# 1366x768 screen, it answers column 114).
#
#   check-xterm-probe.sh PROBE_TOOL
set -uo pipefail
tool=${1:?the probe tool}
command -v xterm >/dev/null || { echo "xterm not installed: skipped"; exit 77; }
command -v Xvfb >/dev/null || { echo "Xvfb not installed: skipped"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbeline-xterm.XXXXXX")
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$scratch/display")

failures=0
for columns in 80 81 82 227 228; do
  rm -f "$scratch/answer"
  # xterm's own defaults (a fresh HOME), its fixed font.
  HOME=$scratch timeout 30 xterm -geometry "${columns}x25" -e "$tool" "$scratch/answer" \
    >"$scratch/xterm.log" 2>&1
  got=$(cat "$scratch/answer" 2>/dev/null)
  if [ "$got" = "$columns double" ]; then
    echo "ok: $columns columns: double width"
  else
    echo "FAIL: $columns columns: '${got:-no answer}', not '$columns double'" >&2
    cat "$scratch/xterm.log" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "xterm answers double width at every width"
