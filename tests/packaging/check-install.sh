#!/usr/bin/env bash
# Installs a build into a staging folder with `cmake --install` and checks
# what lands there: the program, the French manual page orbeline(6), the
# desktop entry and its icon, the machine-readable copyright file, the
# school's two documents, the web page, and nothing else.
#
#   check-install.sh BUILD_DIR VERSION [CMAKE [SOURCE_DIR]]
set -euo pipefail

build=${1:?build folder}
version=${2:?version}
cmake=${3:-cmake}
source=${4:-$(dirname "$0")/../..}

stage=$(mktemp -d "${TMPDIR:-/tmp}/orbeline-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root=$stage/root/usr

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
has() { command -v "$1" >/dev/null 2>&1; }

if ! "$cmake" --install "$build" --prefix "$root" >"$stage/install.log" 2>&1; then
  cat "$stage/install.log" >&2
  echo "FAIL: cmake --install $build" >&2
  exit 1
fi

# --- Exactly the files we ship.
expected=(
  bin/orbeline
  share/applications/orbeline.desktop
  share/applications/orbeline-carnet.desktop
  share/icons/hicolor/scalable/apps/orbeline.svg
  share/man/man6/orbeline.6.gz
  share/doc/orbeline/copyright
  share/doc/orbeline/changelog.gz
  share/doc/orbeline/decider.md
  share/doc/orbeline/registre-des-traitements.md
  share/orbeline/orbeline.html
)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$actual" = "$wanted" ]; then
  pass "installed files: ${expected[*]}"
else
  fail "installed files differ from what we ship:"
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi

# --- The program.
bin=$root/bin/orbeline
if [ -f "$bin" ] && [ -x "$bin" ]; then
  pass "bin/orbeline is an executable file"
else
  fail "bin/orbeline missing or not executable"
fi
if [ -f "$bin" ] && [ "$(head -c 4 "$bin" | od -An -c | tr -d ' ')" = '177ELF' ]; then
  pass "bin/orbeline is an ELF binary"
else
  fail "bin/orbeline is not an ELF binary"
fi
if [ -f "$bin" ] && has readelf; then
  if readelf -d "$bin" | grep -E 'R(UN)?PATH' | grep -F "$(cd "$build" && pwd)" >/dev/null; then
    fail "bin/orbeline still points into the build folder (RPATH)"
  else
    pass "bin/orbeline has no run path into the build folder"
  fi
fi

# --- The manual page.
man_gz=$root/share/man/man6/orbeline.6.gz
page=$stage/orbeline.6
if [ -f "$man_gz" ] && gzip -t "$man_gz" 2>/dev/null; then
  gzip -dc "$man_gz" >"$page"
  pass "share/man/man6/orbeline.6.gz is gzip"
else
  fail "share/man/man6/orbeline.6.gz missing or not gzip"
  : >"$page"
fi
if iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1; then
  pass "manual page is valid UTF-8"
else
  fail "manual page is not valid UTF-8"
fi
if [[ $(sed -n 1p "$page") == *'coding: UTF-8'* ]]; then
  pass "manual page declares its encoding"
else
  fail "manual page lacks the coding line"
fi
th=$(grep -m1 '^\.TH ' "$page" || true)
if [[ $th == '.TH ORBELINE 6 '* && $th == *"\"orbeline $version\""* ]]; then
  pass "title line names section 6 and version $version"
else
  fail "title line wrong: '$th'"
fi
if grep -q '@[A-Z_]*@' "$page"; then
  fail "manual page has unreplaced @VARIABLES@"
fi
sections=$(grep '^\.SH ' "$page" | sed 's/^\.SH *//; s/^"//; s/"$//')
for section in NOM SYNOPSIS DESCRIPTION "DÉROULEMENT D'UNE SÉANCE" "NIVEAUX ET DURÉES" \
  "FIN D'UNE SÉANCE" OPTIONS "LE TERMINAL" FICHIERS "VOIR AUSSI"; do
  if grep -qxF "$section" <<<"$sections"; then
    pass "section $section"
  else
    fail "manual page lacks the section $section"
  fi
done
# Each option under OPTIONS, and the way a session ends.
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page")
for option in help version; do
  if grep -q "^\\.B \\\\-\\\\-$option\$" <<<"$options"; then
    pass "option --$option documented"
  else
    fail "option --$option not documented under OPTIONS"
  fi
done
for text in '3\ \ FIN' '1....CP' '5...CM2' 'EVALUER TON NIVEAU' "T'ENTRAINER" \
  "ON CONTINUE L'ENTRAINEMENT" 'PASSAGE A UN NOUVEL ELEVE' '80 colonnes sur 25 lignes'; do
  if grep -qF -- "$text" "$page"; then
    pass "manual page mentions $text"
  else
    fail "manual page does not mention $text"
  fi
done
# Typesetting, where the tools are installed (the checks above need none).
if has groff; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -k -Tutf8 -ww -z "$page" 2>&1 || true)
  if [ -z "$warnings" ]; then
    pass "groff formats the page without warnings"
  else
    fail "groff warnings: $warnings"
  fi
fi
if has man; then
  shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l -Tutf8 "$man_gz" 2>"$stage/man.err" | col -b || true)
  if grep -q '^NIVEAUX ET DURÉES' <<<"$shown" && grep -q 'orbeline \[--help | --version\]' <<<"$shown"; then
    pass "man -l shows the page"
  else
    fail "man -l does not show the page: $(cat "$stage/man.err")"
  fi
fi

# --- The desktop entry.
desktop=$root/share/applications/orbeline.desktop
key() { sed -n "s/^$1=//p" "$desktop" | sed -n 1p; }
if [ -f "$desktop" ]; then
  [ "$(head -n 1 "$desktop")" = '[Desktop Entry]' ] || fail "desktop entry does not start with [Desktop Entry]"
  [ "$(key Type)" = Application ] || fail "desktop entry: Type is not Application"
  # The program opens its own window: no terminal.
  [ "$(key Terminal)" = false ] || fail "desktop entry: Terminal is not false"
  exec_line=$(key Exec)
  [ "${exec_line%% *}" = orbeline ] || fail "desktop entry: Exec does not start orbeline ($exec_line)"
  [ -x "$root/bin/${exec_line%% *}" ] || fail "desktop entry: its Exec is not the installed program"
  icon=$(key Icon)
  [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "desktop entry: icon '$icon' is not installed"
  [[ ";$(key Categories)" == *";Education;"* ]] || fail "desktop entry: not in the Education category"
  [ -n "$(key Name)" ] || fail "desktop entry: no Name"
  pass "desktop entry keys"
  if has desktop-file-validate; then
    if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
      pass "desktop-file-validate"
    else
      fail "desktop-file-validate: $out"
    fi
  else
    echo "note: desktop-file-validate not installed (package desktop-file-utils); skipped"
  fi
else
  fail "desktop entry missing"
fi

# --- The second entry: the window with the class notebook.
carnet=$root/share/applications/orbeline-carnet.desktop
ckey() { sed -n "s/^$1=//p" "$carnet" | sed -n 1p; }
if [ -f "$carnet" ]; then
  [ "$(ckey Name)" = "ORBELINE — carnet de la classe" ] || fail "notebook entry: Name is '$(ckey Name)'"
  [ "$(ckey Exec)" = "orbeline --carnet-de-la-classe" ] || fail "notebook entry: Exec is '$(ckey Exec)'"
  [ "$(ckey TryExec)" = orbeline ] || fail "notebook entry: TryExec is '$(ckey TryExec)'"
  [ "$(ckey Terminal)" = false ] || fail "notebook entry: Terminal is not false"
  [ -f "$root/share/icons/hicolor/scalable/apps/$(ckey Icon).svg" ] || fail "notebook entry: icon not installed"
  "$root/bin/orbeline" --help | grep -q -- '--carnet-de-la-classe' || fail "notebook entry: the program does not know its option"
  if has desktop-file-validate; then
    out=$(desktop-file-validate "$carnet" 2>&1) && [ -z "$out" ] || fail "notebook entry: desktop-file-validate: $out"
  fi
  pass "notebook entry keys"
else
  fail "notebook entry missing"
fi

# --- The icon.
svg=$root/share/icons/hicolor/scalable/apps/orbeline.svg
if [ -f "$svg" ] && grep -q '<svg[^>]*xmlns="http://www.w3.org/2000/svg"' "$svg"; then
  pass "icon is an SVG drawing"
else
  fail "icon missing or not SVG"
fi
if [ -f "$svg" ] && has xmllint; then
  if xmllint --noout "$svg" 2>"$stage/xml.err"; then
    pass "icon is well-formed XML"
  else
    fail "icon is not well-formed: $(cat "$stage/xml.err")"
  fi
fi

# --- The copyright file, in Debian's machine-readable form.
if "$(dirname "$0")/check-copyright.sh" "$root/share/doc/orbeline/copyright" "$source/LICENSE" \
  "$source/packaging/OFL-1.1.txt"; then
  pass "share/doc/orbeline/copyright is DEP-5 with the MIT and OFL-1.1 texts"
else
  fail "share/doc/orbeline/copyright"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all installation checks passed"
