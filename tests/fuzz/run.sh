#!/usr/bin/env bash
# Runs the fuzzing harnesses of a fuzzing build (build-fuzz/fuzz/fuzz_NAME).
#
#   run.sh regress BUILD SRC            every harness once over its seeds and its regression
#                                       inputs (tests/fuzz/regressions/NAME/), then a short run
#                                       from a fixed seed; fails when any harness finds a fault;
#                                       at most UMVIR_FUZZ_JOBS harnesses at once (default: the
#                                       number of processors)
#   run.sh fuzz BUILD SRC SECONDS JOBS  every harness at once for SECONDS, JOBS worker processes
#                                       shared out among them; findings are kept in
#                                       BUILD/fuzz/findings/NAME/, the grown corpora in
#                                       BUILD/fuzz/corpus/NAME/, each harness's log in
#                                       BUILD/fuzz/logs/NAME.log; prints each harness's
#                                       executions per second and coverage, fails on a finding
#                                       of this run (each harness has one worker at least)
#   run.sh coverage BUILD SRC           each harness once over its grown corpus: the edges of
#                                       the kit's code it reaches, folder by folder (covered of
#                                       all in the functions linked into the harness)
#
# A harness's dictionary, when it has one, is tests/fuzz/NAME.dict.
set -uo pipefail
mode=$1 build=$(cd "$2" && pwd) SRC=$(cd "$3" && pwd)
BIN=$build/bin
fuzz=$build/fuzz
export SRC BIN
# shellcheck source=seeds.sh
. "$SRC/tests/fuzz/seeds.sh"

harnesses=()
for program in "$fuzz"/fuzz_*; do
  [ -x "$program" ] && harnesses+=("${program##*/fuzz_}")
done
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "no fuzzing harnesses in $fuzz" >&2
  exit 1
fi

# The seeds each harness starts from.
seeds_for() {  # NAME DIR
  case $1 in
    source) sources_into "$2" ;;
    gamefile | listing) games_into "$2" ;;
    restore) restore_seeds_into "$2" ;;
    commands) command_scripts_into "$2" ;;
    checkfile) check_files_into "$2" ;;
  esac
}

# The options every run shares: a slow input is a finding past 20 seconds; the kit's own
# output is thrown away inside the harness.
common=(-timeout=20 -rss_limit_mb=2560 -print_final_stats=1)

options_for() {  # NAME: the harness's dictionary
  [ -f "$SRC/tests/fuzz/$1.dict" ] && echo "-dict=$SRC/tests/fuzz/$1.dict"
}

make_seeds() {  # NAME: a fresh seed folder
  local dir=$fuzz/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  seeds_for "$1" "$dir"
  echo "$dir"
}

status=0
case $mode in
  regress)
    # One harness: each input once, then a short run from a fixed seed over the same inputs
    # (in a scratch corpus so the seeds stay as they are).
    # Prints its result line; its status says whether it found anything.
    regress_one() {  # NAME
      local name=$1 seeds regressions log scratch rc=0
      seeds=$(make_seeds "$name")
      regressions=$SRC/tests/fuzz/regressions/$name
      local inputs=("$seeds")
      [ -d "$regressions" ] && inputs+=("$regressions")
      log=$fuzz/logs/$name.regress.log
      mkdir -p "$fuzz/findings/$name"
      scratch=$(mktemp -d)
      if "$fuzz/fuzz_$name" "${common[@]}" $(options_for "$name") -runs=0 \
          -artifact_prefix="$fuzz/findings/$name/" "${inputs[@]}" >"$log" 2>&1 &&
         "$fuzz/fuzz_$name" "${common[@]}" $(options_for "$name") -seed=1 -runs=1000 \
          -artifact_prefix="$fuzz/findings/$name/" "$scratch" "${inputs[@]}" >>"$log" 2>&1; then
        echo "$name: $(find "${inputs[@]}" -type f | wc -l) inputs, 1000 runs: no finding"
      else
        echo "$name: FAILED (log: $log)"
        tail -40 "$log"
        rc=1
      fi
      rm -rf "$scratch"
      return $rc
    }
    # The harnesses run side by side, each reporting into a file of its own, shown in order.
    mkdir -p "$fuzz/logs"
    limit=${UMVIR_FUZZ_JOBS:-$(nproc)}
    running=0
    for name in "${harnesses[@]}"; do
      if [ "$running" -ge "$limit" ]; then
        wait -n || status=1
        running=$((running - 1))
      fi
      regress_one "$name" >"$fuzz/logs/$name.regress.result" 2>&1 &
      running=$((running + 1))
    done
    while [ "$running" -gt 0 ]; do
      wait -n || status=1
      running=$((running - 1))
    done
    for name in "${harnesses[@]}"; do cat "$fuzz/logs/$name.regress.result"; done
    ;;
  fuzz)
    seconds=${4:-180} jobs=${5:-2}
    per=$(( jobs / ${#harnesses[@]} ))
    [ "$per" -lt 1 ] && per=1
    pids=()
    # Findings of earlier runs stay where they are; this run counts the ones newer than this.
    mkdir -p "$fuzz"
    started=$fuzz/.run-started
    touch "$started"
    for name in "${harnesses[@]}"; do
      seeds=$(make_seeds "$name")
      corpus=$fuzz/corpus/$name
      mkdir -p "$corpus" "$fuzz/findings/$name" "$fuzz/logs"
      regressions=$SRC/tests/fuzz/regressions/$name
      extra=()
      [ -d "$regressions" ] && extra+=("$regressions")
      "$fuzz/fuzz_$name" "${common[@]}" $(options_for "$name") -fork="$per" -max_total_time="$seconds" \
        -artifact_prefix="$fuzz/findings/$name/" "$corpus" "$seeds" "${extra[@]}" >"$fuzz/logs/$name.log" 2>&1 &
      pids+=($!)
    done
    echo "fuzzing ${harnesses[*]} for $seconds s, $per worker(s) each"
    for i in "${!harnesses[@]}"; do
      name=${harnesses[$i]}
      wait "${pids[$i]}"
      rc=$?
      log=$fuzz/logs/$name.log
      # The last status line of the fork mode: "#EXECUTIONS: cov: C ft: F corp: N ... time: Ts".
      last=$(grep -a -E '^#[0-9]+: cov:' "$log" | tail -1)
      execs=$(echo "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
      took=$(echo "$last" | sed -n 's/.* time: \([0-9]*\)s.*/\1/p')
      cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/cov \1, ft \2, corpus \3/p')
      findings=$(find "$fuzz/findings/$name" -type f -newer "$started" | wc -l)
      echo "$name: status $rc, $findings finding(s), ${execs:-0} executions in ${took:-0} s" \
        "($(( ${execs:-0} / (${took:-0} > 0 ? ${took:-0} : 1) )) per second), ${cov:-no status line}"
      if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then status=1; fi
    done
    ;;
  coverage)
    for name in "${harnesses[@]}"; do
      [ -d "$fuzz/corpus/$name" ] || continue
      echo "$name:"
      "$fuzz/fuzz_$name" "${common[@]}" -runs=0 -print_coverage=1 "$fuzz/corpus/$name" 2>&1 |
        awk -v src="$SRC/" '
          /^(UN)?COVERED_FUNC: / {
            file = $NF; sub(/:[0-9]+$/, "", file)
            if (index(file, src) != 1) next
            file = substr(file, length(src) + 1)
            if (file !~ /^(support|format|compiler|interpreter|disassembler)\//) next
            dir = file; sub(/\/.*/, "", dir)
            split($5, e, "/"); covered[dir] += e[1]; total[dir] += e[2]
          }
          END {
            for (dir in total)
              if (covered[dir] > 0)
                printf "  %-13s %5d of %5d edges (%d%%)\n", dir, covered[dir], total[dir], 100 * covered[dir] / total[dir]
          }' | sort
    done
    ;;
  *)
    echo "usage: run.sh regress BUILD SRC | run.sh fuzz BUILD SRC SECONDS JOBS | run.sh coverage BUILD SRC" >&2
    exit 2
    ;;
esac
exit $status
