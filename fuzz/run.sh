#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for the given seconds, two at a time, each from a
# fresh corpus with its seeds (build/fuzz/seeds/<name>, written by `make fuzz`) and its
# dictionary (fuzz/<name>.dict), and prints one line per target with the coverage it reached.
# Text targets take inputs up to 64 KB. A crash, leak, hang or undefined behaviour fails the
# run and leaves the input in build/fuzz/artifacts.
#
#   fuzz/run.sh SECONDS [--empty] [name...]     --empty: start from an empty corpus instead
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
# Targets whose inputs are texts: long inputs are where a slow section or line reader shows.
text_targets=" installtext launch toml shopitem itemname "

run_one() {
  local seconds=$1 empty=$2 name=$3
  local bin="$build/fuzz/fuzz_$name" corpus="$build/corpus/$name"
  local log="$build/logs/$name.log" dict="$root/fuzz/$name.dict"
  rm -rf "$corpus" && mkdir -p "$corpus" "$build/artifacts"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$build/artifacts/$name-")
  [ -f "$dict" ] && args+=(-dict="$dict")
  [[ "$text_targets" == *" $name "* ]] && args+=(-max_len=65536)
  local dirs=("$corpus")
  if [ "$empty" = 0 ]; then
    [ -d "$build/seeds/$name" ] || { echo "fuzz: no seeds for $name (run make fuzz)" >&2; return 1; }
    dirs+=("$build/seeds/$name")
  fi
  local status=ok
  "$bin" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status="FAILED (see $log)"
  local last cov ft corp runs
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<<"$last")
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log")
  printf '%-12s cov %6s  ft %6s  corpus %5s  runs %9s  %s\n' "$name" "${cov:--}" "${ft:--}" \
    "${corp:--}" "${runs:--}" "$status" >"$build/logs/$name.result"
  [ "$status" = ok ]
}

if [ "${1:-}" = --one ]; then
  shift
  run_one "$@"
  exit
fi

seconds=${1:?usage: fuzz/run.sh SECONDS [--empty] [name...]}
shift
empty=0
if [ "${1:-}" = --empty ]; then
  empty=1
  shift
fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do names+=("${bin##*/fuzz_}"); done
fi
mkdir -p "$build/logs"
for name in "${names[@]}"; do rm -f "$build/logs/$name.result"; done
failed=0
printf '%s\n' "${names[@]}" | xargs -P 2 -I{} "$0" --one "$seconds" "$empty" {} || failed=1
for name in "${names[@]}"; do
  cat "$build/logs/$name.result" 2>/dev/null || printf '%-12s did not run\n' "$name"
done
exit $failed
