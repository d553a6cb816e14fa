#!/usr/bin/env bash
# The layering check on small made-up trees: a tree whose includes all point
# down passes; each planted backwards, sideways or system include fails,
# naming its file and line.
#
#   check-layers-test.sh CHECK_LAYERS
set -euo pipefail

check=${1:?the check-layers script}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbeline-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A tree shaped like the program's, every include pointing down.
clean_tree() {
  local t=$1
  mkdir -p "$t"/{console,words,exercises,flow,platform,terminal,window,web,app,notebook}
  printf '#include "exercises/trial.hpp"\n#include "platform/key_table.hpp"\n' >"$t/notebook/report.cpp"
  printf '#pragma once\n#include <string>\n' >"$t/console/platform.hpp"
  printf '#include "console/platform.hpp"\n' >"$t/console/screen.cpp"
  printf '#include "console/platform.hpp"\n#include "words/bank.hpp"\n' >"$t/words/bank.cpp"
  printf '#pragma once\n#include "console/platform.hpp"\n' >"$t/words/bank.hpp"
  printf '#include "exercises/trial.hpp"\n#include "words/bank.hpp"\n' >"$t/exercises/trial.cpp"
  printf '#pragma once\n#include "console/platform.hpp"\n' >"$t/exercises/trial.hpp"
  printf '#include "exercises/trial.hpp"\n#include "version.hpp"\n' >"$t/flow/program.cpp"
  printf '#pragma once\n#include "console/platform.hpp"\n' >"$t/platform/key_table.hpp"
  printf '#include "platform/key_table.hpp"\n#include <termios.h>\n#include <unistd.h>\n' >"$t/terminal/decoder.cpp"
  printf '#include "platform/key_table.hpp"\n#include <poll.h>\n' >"$t/window/window.cpp"
  printf '#include "platform/key_table.hpp"\n' >"$t/web/page.cpp"
  printf '#define VERSION "@V@"\n' >"$t/app/version.hpp.in"
  printf '#include "flow/program.hpp"\n#include "terminal/decoder.hpp"\n#include <csignal>\n#include "helper.hpp"\n' >"$t/app/main.cpp"
  printf '#pragma once\n' >"$t/app/helper.hpp"
}

# name | file | line to plant (appended as line 3 after two harmless lines) | message part
cases=(
  'console includes flow|console/screen.cpp|#include "flow/program.hpp"|console/ may include only console/'
  'words includes exercises|words/bank.cpp|#include "exercises/trial.hpp"|words/ may include only words/, console/'
  'exercises includes flow, the old cycle|exercises/trial.hpp|#include "flow/field_editor.hpp"|exercises/ may include only'
  'flow includes app|flow/program.cpp|#include "app/session.hpp"|flow/ may include only'
  'flow includes the terminal|flow/program.cpp|#include "terminal/key_decoder.hpp"|"terminal/key_decoder.hpp"'
  'console includes platform|console/screen.cpp|#include "platform/pacing.hpp"|console/ may include only console/'
  'platform includes the terminal|platform/key_table.hpp|#include "terminal/renderer.hpp"|platform/ may include only platform/, console/'
  'platform includes flow|platform/key_table.hpp|#include "flow/program.hpp"|platform/ may include only'
  'terminal includes flow|terminal/decoder.cpp|#include "flow/program.hpp"|terminal/ may include only terminal/, platform/, console/'
  'window includes the terminal, sideways|window/window.cpp|#include "terminal/renderer.hpp"|window/ may include only'
  'web includes the window, sideways|web/page.cpp|#include "window/sdl.hpp"|web/ may include only'
  'exercises includes a test helper|exercises/trial.cpp|#include "tests/support/screen_text.hpp"|"tests/support/screen_text.hpp"'
  'an include with blanks after the hash|words/bank.hpp|#  include   "flow/program.hpp"|words/ may include only'
  'console includes termios|console/screen.cpp|#include <termios.h>|<termios.h>'
  'flow includes signal.h|flow/program.cpp|#include <signal.h>|<signal.h>'
  'exercises includes csignal|exercises/trial.cpp|#include <csignal>|<csignal>'
  'platform includes unistd.h|platform/key_table.hpp|#include <unistd.h>|<unistd.h>'
  'words includes poll.h|words/bank.cpp|#include <poll.h>|<poll.h>'
  'notebook includes flow|notebook/report.cpp|#include "flow/program.hpp"|notebook/ may include only'
  'notebook includes the terminal|notebook/report.cpp|#include "terminal/renderer.hpp"|notebook/ may include only'
  'notebook opens files itself|notebook/report.cpp|#include <fcntl.h>|<fcntl.h>'
  'exercises includes the notebook|exercises/trial.cpp|#include "notebook/row.hpp"|exercises/ may include only'
  'a bare name that is neither beside nor generated|flow/program.cpp|#include "activities.hpp"|neither beside it nor generated'
)

# The clean tree passes.
tree=$scratch/clean
clean_tree "$tree"
if out=$("$check" "$tree" 2>&1); then
  pass "a tree whose includes point down passes: $out"
else
  fail "the clean tree fails: $out"
fi

for row in "${cases[@]}"; do
  IFS='|' read -r name file planted message <<<"$row"
  tree=$scratch/case
  rm -rf "$tree"
  clean_tree "$tree"
  # Two harmless lines first, so that the planted include is line 3.
  printf '// one\n// two\n%s\n' "$planted" >"$tree/$file.new"
  cat "$tree/$file" >>"$tree/$file.new" 2>/dev/null || true
  mv "$tree/$file.new" "$tree/$file"
  if out=$("$check" "$tree" 2>&1); then
    fail "$name: passed, must fail"
    continue
  fi
  first=$(sed -n 1p <<<"$out")
  if [[ $first == "$file:3: "* && $first == *"$message"* ]]; then
    pass "$name: $first"
  else
    fail "$name: wrong report '$first' (want $file:3 and '$message')"
  fi
  if [ "$(grep -c ': includes ' <<<"$out")" -ne 1 ]; then
    fail "$name: reports other lines than the planted one: $out"
  fi
done

# Every wrong include is reported, not only the first.
tree=$scratch/several
clean_tree "$tree"
printf '#include "flow/program.hpp"\n' >>"$tree/console/screen.cpp"
printf '#include "app/main.hpp"\n' >>"$tree/words/bank.hpp"
printf '#include <termios.h>\n' >>"$tree/exercises/trial.cpp"
if out=$("$check" "$tree" 2>&1); then
  fail "three planted includes: passed"
elif [ "$(grep -c ': includes ' <<<"$out")" -eq 3 ] &&
  grep -q '^console/screen.cpp:2: ' <<<"$out" && grep -q '^words/bank.hpp:3: ' <<<"$out" &&
  grep -q '^exercises/trial.cpp:3: ' <<<"$out"; then
  pass "three planted includes, three reports"
else
  fail "three planted includes reported as: $out"
fi

# A front-end's platform must be a backend under the paced platform, and
# must not pace itself.
backend_tree() {
  clean_tree "$1"
  printf '#pragma once\n#include "platform/paced_platform.hpp"\nclass TerminalPlatform final : public paced::Backend, public paced::PacedPlatform {};\n' \
    >"$1/terminal/terminal_platform.hpp"
}
tree=$scratch/backend
rm -rf "$tree"
backend_tree "$tree"
if out=$("$check" "$tree" 2>&1) && grep -q 'terminal/ TerminalPlatform: backend' <<<"$out"; then
  pass "a front-end under the paced platform is shown as its backend"
else
  fail "a front-end under the paced platform: $out"
fi
rm -rf "$tree"
backend_tree "$tree"
printf '#pragma once\nclass WebPlatform : public Platform {};\n' >"$tree/web/web_platform.hpp"
if out=$("$check" "$tree" 2>&1); then
  fail "a front-end platform that is no backend: passed"
elif grep -q '^web/web_platform.hpp:1: .*not a paced::Backend' <<<"$out"; then
  pass "a front-end platform that is no backend fails"
else
  fail "a front-end platform that is no backend reported as: $out"
fi
rm -rf "$tree"
backend_tree "$tree"
printf '// one\nauto t = pacing::ticksAt(now);\n' >>"$tree/window/window.cpp"
if out=$("$check" "$tree" 2>&1); then
  fail "a front-end that paces itself: passed"
elif grep -q '^window/window.cpp:4: decides pacing itself (ticksAt)' <<<"$out"; then
  pass "a front-end that paces itself fails"
else
  fail "a front-end that paces itself reported as: $out"
fi

# A tree without any source is an error, not a pass.
mkdir -p "$scratch/empty"
if "$check" "$scratch/empty" >/dev/null 2>&1; then
  fail "an empty tree passes"
else
  pass "an empty tree fails"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all layering checks passed"
