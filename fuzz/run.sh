#!/usr/bin/env bash
# Runs every fuzzer of a build made with -DCREWLEDGER_FUZZ=ON for SECONDS each, from its seeds:
#   bash fuzz/run.sh BUILD_DIR [SECONDS]
# New inputs go to BUILD_DIR/fuzz/corpus/NAME, anything that fails to BUILD_DIR/fuzz/findings/.
# A failing input is a fault of the program: run the fuzzer on that one file to see it again,
# then keep it as a unit test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-25}

fuzzers=(
  "expression_fuzz fuzz/seeds/expr"
  "window_structure_fuzz resources/windows"
  "report_structure_fuzz resources/reports"
  "ini_fuzz fuzz/seeds/ini"
)

mkdir -p "$build/fuzz/findings"
passed=0
failed=0
for entry in "${fuzzers[@]}"; do
  read -r name seeds <<<"$entry"
  corpus="$build/fuzz/corpus/$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$corpus"
  # -timeout: an input that takes seconds is a fault too.
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/findings/$name-" "$corpus" "$seeds" >"$log" 2>&1; then
    echo "fuzz $name: $(grep -E '^Done [0-9]+ runs' "$log" || echo done)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED; the end of $log:"
    tail -n 60 "$log"
    failed=$((failed + 1))
  fi
done
if [ "$failed" -eq 0 ]; then
  echo "fuzz: all $passed fuzzers ran without a finding"
else
  echo "fuzz: $failed of $((passed + failed)) fuzzers found a fault"
  exit 1
fi
