#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs scripts/check-spdx on a scratch repository with one file of each kind that matters: the
# check must name exactly the source files without their line, with the line each needs, leave
# test input alone, and --fix must add the lines in their place (after a shebang or a doctype)
# without changing a file's mode. Usage: check-spdx-test.sh PATH/TO/check-spdx
set -euo pipefail
check=$1
command -v git >/dev/null || { echo "git is missing: skipped"; exit 77; }

repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q .
mkdir -p scripts src tests/data tests/fuzz/corpus/seed res
cp "$check" scripts/check-spdx

spdx="SPDX-License-Identifier: Apache-2.0"
printf '// %s\n#pragma once\n' "$spdx" >src/Good.h
printf '#include "Good.h"\n' >src/Bad.cpp
printf '#!/bin/sh\necho hi\n' >scripts/tool && chmod +x scripts/tool
printf '<!DOCTYPE html>\n<html></html>\n' >res/page.html
printf 'project(x)\n' >CMakeLists.txt
printf '.TH X 1\n' >src/x.1
printf '# %s\nset(a 1)\n' "$spdx" >src/Good.cmake
printf '<html>exact bytes</html>\n' >tests/data/input.html
printf 'seed' >tests/fuzz/corpus/seed/one
printf '# Notes\n' >NOTES.md
git add -A
printf 'int x;\n' >src/New.cpp # not yet added: still checked
printf '// %s\n// Other text\n' "SPDX-License-Identifier: MIT" >src/Wrong.h

fail() { echo "FAIL: $*" >&2; exit 1; }

if out=$(scripts/check-spdx 2>&1); then fail "the check passed with files lacking the line"; fi
expected=(
    "src/Bad.cpp: add \"// $spdx\" as the first line"
    "scripts/tool: add \"# $spdx\" as the second line, after \"#!/bin/sh\""
    "res/page.html: add \"<!-- $spdx -->\" as the second line, after \"<!DOCTYPE html>\""
    "CMakeLists.txt: add \"# $spdx\" as the first line"
    "src/x.1: add \".\\\" $spdx\" as the first line"
    "src/New.cpp: add \"// $spdx\" as the first line"
    "src/Wrong.h: add \"// $spdx\" as the first line (its SPDX line is elsewhere or different"
)
for line in "${expected[@]}"; do
    grep -qF -- "$line" <<<"$out" || fail "no \"$line\" in: $out"
done
for name in Good.h Good.cmake input.html seed NOTES.md; do
    ! grep -q "$name" <<<"$out" || fail "$name was reported: $out"
done
grep -q '^check-spdx: 7 source file' <<<"$out" || fail "wrong count in: $out"

# --fix adds what is simply missing and leaves the wrong licence line for a person to judge.
if scripts/check-spdx --fix >/dev/null 2>&1; then fail "--fix passed with a wrong licence line"; fi
[ "$(sed -n 2p scripts/tool)" = "# $spdx" ] || fail "shebang script: $(cat scripts/tool)"
[ "$(head -n 1 scripts/tool)" = "#!/bin/sh" ] || fail "the shebang moved: $(cat scripts/tool)"
[ -x scripts/tool ] || fail "--fix dropped the executable mode"
[ "$(sed -n 2p res/page.html)" = "<!-- $spdx -->" ] || fail "html: $(cat res/page.html)"
[ "$(head -n 1 src/Bad.cpp)" = "// $spdx" ] || fail "cpp: $(cat src/Bad.cpp)"
[ "$(head -n 1 src/x.1)" = ".\\\" $spdx" ] || fail "man page: $(cat src/x.1)"
[ "$(cat tests/data/input.html)" = "<html>exact bytes</html>" ] || fail "test input changed"
printf '// %s\n// Other text\n' "$spdx" >src/Wrong.h
out=$(scripts/check-spdx 2>&1) || fail "still failing after the fixes: $out"
echo "ok"
