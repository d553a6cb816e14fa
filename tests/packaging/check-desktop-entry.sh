#!/usr/bin/env bash
# Installs a build into a staging folder and loads its desktop entry through
# GLib (desktop_entry_probe), as the menus of GNOME, Xfce, MATE, Cinnamon and
# the others do: the entry must load with the installed program on PATH, be
# shown, sit in the Education category, and its command line must open the
# program's window.
#
#   check-desktop-entry.sh BUILD_DIR CMAKE PROBE [ENTRY]
# ENTRY replaces the installed entry (to try another one against the same
# installation).
set -euo pipefail

build=${1:?build folder}
cmake=${2:?cmake}
probe=${3:?desktop_entry_probe}
entry=${4:-}

stage=$(mktemp -d "${TMPDIR:-/tmp}/orbeline-desktop.XXXXXX")
xvfb=
program=
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null; wait "$program" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$stage"
}
trap cleanup EXIT
root=$stage/root/usr

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if ! "$cmake" --install "$build" --prefix "$root" >"$stage/install.log" 2>&1; then
  cat "$stage/install.log" >&2
  echo "FAIL: cmake --install $build" >&2
  exit 1
fi
desktop=$root/share/applications/orbeline.desktop
[ -n "$entry" ] && cp "$entry" "$desktop"

# The installed program first on PATH, as /usr/bin is once the package is in.
path=$root/bin:/usr/bin:/bin
info=$(PATH=$path XDG_CURRENT_DESKTOP=GNOME "$probe" "$desktop")
value() { sed -n "s/^$1=//p" <<<"$info"; }

if [ "$(value loaded)" != 1 ]; then
  fail "GLib does not load the desktop entry (a TryExec that names no program on PATH?): $(grep -E '^(Try)?Exec=' "$desktop" | tr '\n' ' ')"
  echo "1 check(s) failed" >&2
  exit 1
fi
pass "GLib loads the desktop entry"
[ "$(value shown)" = 1 ] && pass "the menu shows it" || fail "GLib says the menu must not show it"
grep -qx Education <<<"$(value category)" && pass "in the Education category" ||
  fail "not in the Education category: $(value category | tr '\n' ' ')"

mapfile -t argv < <(value argv)
if [ ${#argv[@]} -eq 0 ]; then
  fail "no command line: '$(value commandline)'"
else
  found=$(PATH=$path command -v "${argv[0]}" || true)
  [ "$found" = "$root/bin/orbeline" ] && pass "its command line starts the installed program" ||
    fail "its command line starts '${argv[0]}' ($found), not $root/bin/orbeline"

  # Without a display, the command line still aims at the window: it says
  # the window has no display (a terminal run would ask for a terminal).
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$path" "${argv[@]}" </dev/null >"$stage/out" 2>"$stage/err" || status=$?
  if [ "$status" -ne 0 ] && grep -q 'affichage graphique pour la fenêtre' "$stage/err"; then
    pass "without a display, the command line asks for the window's display"
  else
    fail "without a display, the command line does not aim at the window (status $status): $(cat "$stage/err")"
  fi

  # With a display, it opens the window: the window's text copy of its
  # frames gets the title screen.
  if command -v Xvfb >/dev/null; then
    exec 3>"$stage/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$stage/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$stage/display" ] && break; sleep 0.1; done
    if [ ! -s "$stage/display" ]; then
      fail "Xvfb did not start: $(cat "$stage/xvfb.log")"
    else
      display=:$(head -n 1 "$stage/display")
      DISPLAY=$display PATH="$path" ORBELINE_WINDOW_TRACE=$stage/trace "${argv[@]}" \
        </dev/null >"$stage/out" 2>"$stage/err" &
      program=$!
      for _ in $(seq 300); do
        [ -s "$stage/trace" ] && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
      done
      if [ -s "$stage/trace" ]; then
        pass "on a display, the command line opens the program's window"
      else
        fail "on a display, no window frame: $(cat "$stage/err")"
      fi
    fi
  else
    echo "note: Xvfb not installed (package xvfb); the window itself not opened"
  fi
fi

# The class notebook's entry offers "Relever ce poste": the relevé of this
# computer's notebook, opened in the browser (xdg-open, here a stand-in).
carnet=$root/share/applications/orbeline-carnet.desktop
cinfo=$(PATH=$path XDG_CURRENT_DESKTOP=GNOME "$probe" "$carnet")
if grep -qx 'action=releve:Relever ce poste' <<<"$cinfo"; then
  pass "the class notebook's entry offers « Relever ce poste »"
  command=$(sed -n 's/^action-exec=releve://p' <<<"$cinfo")
  mkdir -p "$stage/bin" "$stage/home/Docs/ORBELINE"
  printf '#!/bin/sh\necho %s\n' "$stage/home/Docs" >"$stage/bin/xdg-user-dir"
  printf '#!/bin/sh\necho "$1" >%s\n' "$stage/opened" >"$stage/bin/xdg-open"
  chmod +x "$stage/bin/xdg-user-dir" "$stage/bin/xdg-open"
  cp "$(dirname "$0")/../unit/notebook/data/carnet.csv" "$stage/home/Docs/ORBELINE/carnet.csv"
  read -r -a words <<<"$command"
  status=0
  HOME=$stage/home PATH=$stage/bin:$path "${words[@]}" </dev/null >"$stage/out" 2>"$stage/err" || status=$?
  opened=$(cat "$stage/opened" 2>/dev/null || true)
  if [ "$status" -eq 0 ] && [ -n "$opened" ] && grep -q 'Relevé du carnet' "$opened"; then
    pass "its action writes the relevé and opens it in the browser"
  else
    fail "its action ($command, status $status) opened no relevé: $(cat "$stage/err")"
  fi
else
  fail "the class notebook's entry offers no « Relever ce poste »: $(grep '^action' <<<"$cinfo" | tr '\n' ' ')"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all desktop entry checks passed"
