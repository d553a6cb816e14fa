#!/usr/bin/env bash
# The tables of the manual page and of the README's teachers' section give,
# for levels 0 to 30, how many seconds a list stays on screen. Check them
# against the pacing: a budget of 20 x base x 0.9^level polls (base 5000 for
# the evaluation, 3300 for the training, no step at level 0 or below), the
# wait making floor(budget) polls, each lasting 1/kPollsPerSecond second.
#
#   check-durations.sh SOURCE_DIR
set -euo pipefail

src=${1:?source folder}
page=$src/packaging/orbeline.6.in
readme=$src/README.md

pps=$(sed -n 's/.*kPollsPerSecond *= *\([0-9][0-9]*\).*/\1/p' "$src/platform/pacing.hpp" 2>/dev/null | sed -n 1p)
if [ -z "$pps" ]; then
  echo "FAIL: no kPollsPerSecond in platform/pacing.hpp" >&2
  exit 1
fi

# The rows of a table: lines whose first cell is a level, with two durations
# written "29,5 s".
check() {  # NAME  (table lines on stdin)
  awk -v name="$1" -v pps="$pps" '
    function seconds(base, level,   b, i) {
      b = base
      for (i = 1; i <= level; i++) b = b - b / 10
      return int(20 * b) / pps
    }
    {
      line = $0
      gsub(/\|/, " ", line)
      if (!match(line, /^ *[0-9]+[ (]/)) next
      level = substr(line, RSTART, RLENGTH) + 0
      n = 0
      rest = line
      while (match(rest, /[0-9]+(,[0-9]+)? s/)) {
        value = substr(rest, RSTART, RLENGTH - 2)
        sub(/,/, ".", value)
        got[++n] = value + 0
        rest = substr(rest, RSTART + RLENGTH)
      }
      if (n != 2) next
      seen[level] = 1
      want[1] = seconds(5000, level); want[2] = seconds(3300, level)
      for (k = 1; k <= 2; k++) {
        d = got[k] - want[k]
        if (d < 0) d = -d
        if (d > 0.05 + 1e-9) {
          printf "FAIL: %s, level %d, %s: %s s written, %.4f s by the pacing\n", name, level,
                 (k == 1 ? "evaluation" : "training"), got[k], want[k] > "/dev/stderr"
          bad = 1
        }
      }
    }
    END {
      split("0 5 10 15 20 25 30", levels, " ")
      for (i = 1; i <= 7; i++)
        if (!(levels[i] in seen)) {
          printf "FAIL: %s has no row for level %d\n", name, levels[i] > "/dev/stderr"
          bad = 1
        }
      if (!bad) printf "ok: %s: durations of levels 0 to 30 match the pacing\n", name
      exit bad
    }'
}

status=0
# The manual page's table is its no-fill block under NIVEAUX ET DURÉES.
sed -n '/^\.SH "NIVEAUX ET DURÉES"/,/^\.SH /p' "$page" | sed -n '/^\.nf/,/^\.fi/p' |
  check "manual page" || status=1
# The README's table is inside the teachers' block.
sed -n '/<!-- teachers: begin -->/,/<!-- teachers: end -->/p' "$readme" | grep '^|' |
  check "README" || status=1
exit $status
