# The fuzzing harnesses' seed inputs, made from the tests and the examples: sourced by run.sh,
# which calls seeds_for NAME DIR for each harness. Every function writes files into the folder
# it is given; BIN (the fuzzing build's programs) and SRC (the source tree) are set by run.sh.

# Every section "=== KIND NAME" of the case files whose NAME ends as the pattern says, one file
# each, named after the case file and the section's line.
case_sections() {  # KIND NAME-GLOB DIR
  local kind=$1 glob=$2 dir=$3 file
  for file in "$SRC"/tests/cases/*/*.case; do
    awk -v kind="$kind" -v glob="$glob" -v dir="$dir" -v stem="$(basename "$file" .case)" '
      function close_out() { if (out != "") close(out); out = "" }
      /^=== / {
        close_out()
        if ($2 == kind && (glob == "" || $3 ~ glob)) out = dir "/" stem "_" NR
        next
      }
      out != "" { print > out }
      END { close_out() }' "$file"
  done
}

# The game sources: the examples, the library, the benchmark workloads and the case files'.
sources_into() {
  local dir=$1 file
  for file in "$SRC"/examples/*.s "$SRC"/lib/*.s "$SRC"/bench/workloads/*.s; do
    cp "$file" "$dir/$(basename "$(dirname "$file")")_$(basename "$file")"
  done
  case_sections file '\.s$' "$dir"
}

# The game files umc makes of those sources (the ones that compile), each with the library
# folder and the examples' folder to find what it includes.
games_into() {
  local dir=$1 work source name
  work=$(mktemp -d)
  sources_into "$work"
  for source in "$work"/*; do
    name=$(basename "$source")
    cp "$source" "$work/game.s"
    if (cd "$work" && "$BIN/umc" -I "$SRC/examples" game >/dev/null 2>&1) && [ -s "$work/game" ]; then
      mv "$work/game" "$dir/$name.game"
    fi
    rm -f "$work/game" "$work/game.s"
  done
  rm -rf "$work"
}

# Walkthrough test files: the examples' and the case files'.
check_files_into() {
  local dir=$1
  cp "$SRC"/examples/*.check "$dir/"
  case_sections file '\.check$' "$dir"
}

# Typed lines: the lines typed in the examples' walkthroughs and the case files' standard input.
# The commands harness plays the example game that its input's first byte names (its value
# modulo 3): '0' lighthouse, '1' observatory, '2' starter. A walkthrough goes to its own game,
# a case's standard input to each of the three.
command_scripts_into() {
  local dir=$1 file name selector work
  for file in "$SRC"/examples/*.check; do
    name=$(basename "$file" .check)
    case $name in
      lighthouse) selector=0 ;;
      observatory) selector=1 ;;
      starter) selector=2 ;;
      *) continue ;;
    esac
    { printf '%s' "$selector"; sed -n 's/^> \{0,1\}//p' "$file"; } > "$dir/$name.lines"
  done
  work=$(mktemp -d)
  case_sections stdin '' "$work"
  for file in "$work"/*; do
    [ -f "$file" ] || continue
    for selector in 0 1 2; do
      { printf '%s' "$selector"; cat "$file"; } > "$dir/$(basename "$file")_$selector"
    done
  done
  rm -rf "$work"
}
