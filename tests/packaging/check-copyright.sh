#!/usr/bin/env bash
# Checks a copyright file in Debian's machine-readable form (DEP-5): the
# syntax of its paragraphs and fields, the header, the program's MIT
# paragraph for every file with the full text of LICENSE, the font's
# paragraph, and the OFL 1.1 text in a standalone licence paragraph.
#
#   check-copyright.sh COPYRIGHT LICENSE OFL_TEXT
set -euo pipefail

copyright=${1:?copyright file}
license=${2:?the LICENSE file}
ofl=${3:?the OFL 1.1 text}

failures=0
fail() { echo "FAIL: copyright: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: copyright: $*"; }

[ -f "$copyright" ] || { echo "FAIL: copyright: $copyright missing" >&2; exit 1; }

if iconv -f UTF-8 -t UTF-8 "$copyright" >/dev/null 2>&1; then
  pass "valid UTF-8"
else
  fail "not valid UTF-8"
fi

# Syntax: paragraphs apart by one empty line; in each, "Field: value" lines
# and continuation lines that start with a blank; an empty line inside a
# text is " .", never blanks alone; no field twice in a paragraph.
syntax_errors() {
  awk '
  /^$/ { if (prev_empty) print NR ": two empty lines"; prev_empty = 1; split("", seen); next }
  { prev_empty = 0 }
  /^[ \t]+$/ { print NR ": a line of blanks only (an empty line in a text is \" .\")"; next }
  /^[ \t]/ { if (!field) print NR ": a continuation line without a field"; next }
  /^[A-Za-z0-9][A-Za-z0-9-]*:/ {
    field = substr($0, 1, index($0, ":") - 1)
    if (seen[field]++) print NR ": field " field " twice in one paragraph"
    next
  }
  { print NR ": neither a field nor a continuation: " $0 }
  END { if (prev_empty) print NR ": ends with an empty line" }
' "$1"
}
syntax=$(syntax_errors "$copyright")
if [ -z "$syntax" ]; then
  pass "paragraphs and fields are well-formed"
else
  fail "syntax: $syntax"
fi
[ -z "$(tail -c 1 "$copyright")" ] || fail "the last line has no line end"

# value P FIELD: the first line of FIELD in paragraph P (from 1).
# text P FIELD: its continuation lines, unindented, " ." as an empty line.
read_field() {
  awk -v want_p="$2" -v want_f="$3" -v mode="$1" '
    BEGIN { p = 1 }
    /^$/ { if (inside) p++; inside = 0; field = ""; next }
    { inside = 1 }
    /^[^ \t]/ {
      field = substr($0, 1, index($0, ":") - 1)
      v = substr($0, index($0, ":") + 1)
      sub(/^[ \t]+/, "", v); sub(/[ \t]+$/, "", v)
      if (p == want_p && field == want_f && mode == "value") print v
      next
    }
    { if (p == want_p && field == want_f && mode == "text") {
        l = substr($0, 2); if (l == ".") l = ""; print l } }
  ' "$copyright"
}
value() { read_field value "$@"; }
text() { read_field text "$@"; }
count_paragraphs() {
  awk '/^$/ { if (inside) n++; inside = 0; next } { inside = 1 } END { print n + inside }' "$1"
}
paragraphs=$(count_paragraphs "$copyright")

# The header paragraph.
format=$(value 1 Format)
if [ "$format" = https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/ ]; then
  pass "Format: $format"
else
  fail "the first paragraph's Format is '$format'"
fi
[ "$(value 1 Upstream-Name)" = orbeline ] || fail "Upstream-Name is '$(value 1 Upstream-Name)'"
[ -z "$(value 1 Files)" ] || fail "the header paragraph has a Files field"

# Files paragraphs: each with Copyright and License; the one for every file
# comes first, as later paragraphs override it.
first_files=0
mit_p=0
font_p=0
declare -A standalone=()
declare -A used=()
for ((p = 2; p <= paragraphs; p++)); do
  files=$(value "$p" Files)
  lic=$(value "$p" License)
  if [ -z "$files" ]; then
    if [ -n "$lic" ] && [ -n "$(text "$p" License)" ]; then
      standalone[$lic]=$p
    else
      fail "paragraph $p is neither a Files paragraph nor a licence with its text"
    fi
    continue
  fi
  [ "$first_files" -ne 0 ] || first_files=$p
  [ -n "$(value "$p" Copyright)" ] || fail "paragraph $p (Files: $files) has no Copyright"
  [ -n "$lic" ] || fail "paragraph $p (Files: $files) has no License"
  [ -n "$(text "$p" License)" ] || used[$lic]=$p
  [ "$files" = '*' ] && mit_p=$p
  [ "$files" = 'platform/font_*.cpp' ] && font_p=$p
done

# The program: MIT, for every file, the copyright and the text of LICENSE.
if [ "$mit_p" -eq 0 ]; then
  fail "no 'Files: *' paragraph"
else
  [ "$mit_p" -eq "$first_files" ] || fail "'Files: *' is not the first Files paragraph"
  [ "$(value "$mit_p" License)" = MIT ] || fail "'Files: *' has License '$(value "$mit_p" License)', not MIT"
  holder=$(sed -n 's/^Copyright (c) //p' "$license" | sed -n 1p)
  if [ -n "$holder" ] && [ "$(value "$mit_p" Copyright)" = "$holder" ]; then
    pass "Files: * Copyright: $holder"
  else
    fail "Files: * Copyright is '$(value "$mit_p" Copyright)', LICENSE says '$holder'"
  fi
  if diff <(sed -n '/^Permission is hereby granted/,$p' "$license") <(text "$mit_p" License) >/dev/null; then
    pass "Files: * License: MIT with the full text of LICENSE"
  else
    fail "the MIT text differs from LICENSE:"
    diff <(sed -n '/^Permission is hereby granted/,$p' "$license") <(text "$mit_p" License) >&2 || true
  fi
fi

# The baked font: Terminus Font, OFL 1.1.
if [ "$font_p" -eq 0 ]; then
  fail "no 'Files: platform/font_*.cpp' paragraph"
else
  [ "$(value "$font_p" License)" = OFL-1.1 ] || fail "the font's License is '$(value "$font_p" License)'"
  if [ "$(value "$font_p" Copyright)" = '2010-2020 Dimitar Toshkov Zhekov' ]; then
    pass "the font: Copyright 2010-2020 Dimitar Toshkov Zhekov, License: OFL-1.1"
  else
    fail "the font's Copyright is '$(value "$font_p" Copyright)'"
  fi
  comment="$(value "$font_p" Comment) $(text "$font_p" Comment)"
  [[ $comment == *'Terminus Font'* ]] || fail "the font's paragraph does not name Terminus Font"
fi

# Every licence named without its text has a standalone paragraph with it.
for lic in "${!used[@]}"; do
  if [ -n "${standalone[$lic]:-}" ]; then
    pass "License: $lic has its text in paragraph ${standalone[$lic]}"
  else
    fail "License: $lic (paragraph ${used[$lic]}) has no text anywhere"
  fi
done
if [ -n "${standalone[OFL-1.1]:-}" ]; then
  if diff "$ofl" <(text "${standalone[OFL-1.1]}" License) >/dev/null; then
    pass "License: OFL-1.1 is the full OFL 1.1 text"
  else
    fail "the OFL-1.1 text differs from $ofl"
  fi
  text "${standalone[OFL-1.1]}" License | grep -q '^Version 1.1 - 26 February 2007$' ||
    fail "the OFL-1.1 text is not version 1.1"
else
  fail "no standalone License: OFL-1.1 paragraph"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures copyright check(s) failed" >&2
  exit 1
fi
echo "copyright: all DEP-5 checks passed"
