#!/usr/bin/env bash
# The naming rule of .clang-tidy over every translation unit of the check build, in parallel
# (LINT_JOBS at a time, 3 by default). Headers are checked through the files that include them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset check >build/lint-configure.log 2>&1 || { cat build/lint-configure.log; exit 1; }
# Generated sources (embedded files) are ours too but hold no types worth checking.
# clang reports the standard library's own deprecated helpers (the buffer behind stable_sort) at
# our call sites; the compiler build already refuses deprecated calls of ours with -Werror.
run-clang-tidy-19 -p build/check -j "${LINT_JOBS:-3}" -quiet \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-deprecated-declarations \
  '/(src|app|bench)/.*\.cpp$' \
  >build/lint.log 2>&1 && status=0 || status=$?
grep -E '(warning|error): ' build/lint.log | sort -u || true
if [ "$status" -ne 0 ]; then
  echo "lint: naming rule broken (full output in build/lint.log)" >&2
fi
exit "$status"
