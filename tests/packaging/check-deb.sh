#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, into a scratch
# folder, and inspects it with dpkg-deb: the control fields, the files and
# their owners and modes, and that the dependencies are exactly the packages
# holding the shared libraries the binary links; then lintian, Debian's own
# checker, which must report no error and no warning.
#
#   check-deb.sh BUILD_DIR VERSION BINARY [CPACK [SOURCE_DIR]]
set -euo pipefail

build=${1:?build folder}
version=${2:?version}
binary=${3:?the built program}
cpack=${4:-cpack}
source=${5:-$(dirname "$0")/../..}

has() { command -v "$1" >/dev/null 2>&1; }
if ! has dpkg-deb || ! has dpkg; then
  echo "dpkg-deb not found: not a Debian system; skipped"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbeline-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi

arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one .deb, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
if [ "$(basename "$deb")" = "orbeline_${version}_${arch}.deb" ]; then
  pass "package file $(basename "$deb")"
else
  fail "package file is $(basename "$deb"), not orbeline_${version}_${arch}.deb"
fi

# --- Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
check_field() {
  local value
  value=$(field "$1")
  if [ "$value" = "$2" ]; then pass "$1: $2"; else fail "$1 is '$value', not '$2'"; fi
}
dpkg-deb --info "$deb" >"$scratch/info"
check_field Package orbeline
check_field Version "$version"
check_field Architecture "$arch"
check_field Section education
check_field Priority optional
check_field Maintainer 'Projet ORBELINE <orbeline@orbeline.invalid>'
# The X fonts of xterm's box-drawing glyphs; the window's title bar under
# Wayland without X (a libdecor plugin).
if readelf -d "$binary" 2>/dev/null | grep -q 'libSDL2'; then
  check_field Recommends 'xfonts-base, libdecor-0-plugin-1-cairo | libdecor-0-plugin-1-gtk'
else
  check_field Recommends 'xfonts-base'
fi
# The description says what the program is today: its window, the page, the
# class notebook; not a program for xterm that keeps nothing.
description=$(field Description)
for said in "fenêtre" "page web" "carnet de la classe"; do
  if grep -qF "$said" <<<"$description"; then pass "Description speaks of: $said"; else fail "Description does not say: $said"; fi
done
for stale in "xterm de préférence" "Rien n'est enregistré"; do
  if grep -qF "$stale" <<<"$description"; then fail "Description still says: $stale"; fi
done
summary=$(field Description | sed -n 1p)  # sed reads it all: no broken pipe
if [ -n "$summary" ] && [ "$(field Description | wc -l)" -gt 1 ]; then
  pass "Description: $summary (with a long description)"
else
  fail "Description lacks a summary or a long description"
fi
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"

# Control archive: the control file and the checksums, no maintainer scripts
# (nothing to undo at removal).
members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ')
if [ "$members" = "control md5sums " ]; then
  pass "control archive holds control and md5sums only"
else
  fail "control archive holds: $members"
fi

# --- Files, owners and modes.
dpkg-deb --contents "$deb" >"$scratch/contents"
files=$(awk '$1 !~ /^d/ {print $6}' "$scratch/contents" | LC_ALL=C sort | tr '\n' ' ')
wanted="./usr/bin/orbeline ./usr/share/applications/orbeline-carnet.desktop ./usr/share/applications/orbeline.desktop ./usr/share/doc/orbeline/changelog.gz ./usr/share/doc/orbeline/copyright ./usr/share/doc/orbeline/decider.md ./usr/share/doc/orbeline/registre-des-traitements.md ./usr/share/icons/hicolor/scalable/apps/orbeline.svg ./usr/share/man/man6/orbeline.6.gz ./usr/share/orbeline/orbeline.html "
if [ "$files" = "$wanted" ]; then
  pass "package files: $files"
else
  fail "package files are: $files"
  cat "$scratch/contents" >&2
fi
if awk '$2 != "root/root" {bad=1} END {exit bad}' "$scratch/contents"; then
  pass "everything owned by root/root"
else
  fail "files not owned by root/root"
fi
if awk '$6 !~ /^\.\/(usr\/.*)?$/ {bad=1} END {exit bad}' "$scratch/contents"; then
  pass "everything under /usr"
else
  fail "paths outside /usr"
fi
mode() { awk -v p="$1" '$6 == p {print $1}' "$scratch/contents"; }
[ "$(mode ./usr/bin/orbeline)" = -rwxr-xr-x ] || fail "usr/bin/orbeline mode $(mode ./usr/bin/orbeline)"
for f in ./usr/share/applications/orbeline.desktop ./usr/share/applications/orbeline-carnet.desktop ./usr/share/icons/hicolor/scalable/apps/orbeline.svg \
  ./usr/share/man/man6/orbeline.6.gz ./usr/share/doc/orbeline/copyright \
  ./usr/share/doc/orbeline/changelog.gz ./usr/share/doc/orbeline/decider.md \
  ./usr/share/doc/orbeline/registre-des-traitements.md ./usr/share/orbeline/orbeline.html; do
  [ "$(mode "$f")" = -rw-r--r-- ] || fail "$f mode $(mode "$f")"
done
if awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {bad=1} END {exit bad}' "$scratch/contents"; then
  pass "file modes"
else
  fail "directory modes"
fi

# The unpacked files: the checksums match, the program is there.
dpkg-deb -x "$deb" "$scratch/x"
if (cd "$scratch/x" && dpkg-deb --info "$deb" md5sums | md5sum -c --quiet); then
  pass "md5sums match the unpacked files"
else
  fail "md5sums do not match"
fi
[ "$(head -c 4 "$scratch/x/usr/bin/orbeline" | od -An -c | tr -d ' ')" = '177ELF' ] ||
  fail "usr/bin/orbeline is not an ELF binary"
if "$(dirname "$0")/check-copyright.sh" "$scratch/x/usr/share/doc/orbeline/copyright" \
  "$source/LICENSE" "$source/packaging/OFL-1.1.txt" >"$scratch/copyright.log" 2>&1; then
  pass "the package's copyright file is DEP-5"
else
  cat "$scratch/copyright.log" >&2
  fail "the package's copyright file"
fi

# --- Depends: exactly the packages that hold the libraries the binary links.
owner() {  # the installed package holding a library file, under /lib or /usr/lib
  local path=$1 real candidates p out
  real=$(readlink -f "$path")
  candidates=("$path" "$real")
  for p in "$path" "$real"; do
    case $p in /usr/*) candidates+=("${p#/usr}") ;; *) candidates+=("/usr$p") ;; esac
  done
  for p in "${candidates[@]}"; do
    if out=$(dpkg-query -S "$p" 2>/dev/null); then
      echo "${out%%[:, ]*}"
      return 0
    fi
  done
  return 1
}
needed=()
if has readelf; then
  mapfile -t needed < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
elif has objdump; then
  mapfile -t needed < <(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}')
fi
if [ ${#needed[@]} -eq 0 ]; then
  echo "note: neither readelf nor objdump reads $binary; dependency check skipped"
else
  expected_pkgs=()
  ldd_out=$(ldd "$binary")
  for soname in "${needed[@]}"; do
    path=$(awk -v s="$soname" '$1 == s && $2 == "=>" {print $3}' <<<"$ldd_out")
    if [ -z "$path" ]; then
      fail "the loader does not find $soname"
      continue
    fi
    if pkg=$(owner "$path"); then
      expected_pkgs+=("$pkg")
    else
      fail "no installed package holds $path"
    fi
  done
  want=$(printf '%s\n' "${expected_pkgs[@]}" | LC_ALL=C sort -u | tr '\n' ' ')
  # Depends: "a (>= 1), b | c, d" -> the first name of each clause.
  got=$(field Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/:.*//; s/[[:space:]]//g' | grep -v '^$' |
    LC_ALL=C sort -u | tr '\n' ' ')
  if [ "$got" = "$want" ]; then
    pass "Depends names exactly the linked libraries' packages: $(field Depends)"
  else
    fail "Depends is '$(field Depends)'; the binary links ${needed[*]} from: $want"
  fi
fi

# --- lintian: no error, no warning. Its informational notes are shown;
# the hardening ones are failures too where the build is hardened (an
# optimised build, without the sanitizers, whose binary calls the fortified
# C library).
if has lintian; then
  lintian --display-info --allow-root "$deb" >"$scratch/lintian.log" 2>&1 || true
  if grep -qE '^(E|W): ' "$scratch/lintian.log"; then
    grep -E '^(E|W): ' "$scratch/lintian.log" >&2
    fail "lintian reports errors or warnings"
  else
    pass "lintian: no error, no warning"
  fi
  grep -E '^(I|P): ' "$scratch/lintian.log" | sed 's/^/note: /' || true
  sanitized=$(nm -D "$binary" 2>/dev/null | grep -c '__asan' || true)
  if [ "${sanitized:-0}" -eq 0 ]; then
    if grep -qE 'hardening-no-(bindnow|fortify-functions|relro)' "$scratch/lintian.log"; then
      fail "the binary is not built with Debian's hardening flags"
    else
      pass "hardening: bind now, relro, fortified functions"
    fi
  fi
else
  fail "lintian not found (scripts/install-deps installs it)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"
