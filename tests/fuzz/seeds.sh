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

# Sources with the files they include, in the source harness's form: the main source, then
# each other file after a line "@@file NAME". One for each source of a case file that has an
# #include (and no folder in its name), with up to six other files of its case: those before
# the file's first "=== case" and the case's own, a case's replacing a shared one of the same
# name (the harness lays out the main source as main.s, so a file of that name is left out).
include_seeds_into() {  # DIR
  local dir=$1 file
  for file in "$SRC"/tests/cases/*/*.case; do
    grep -q '#include' "$file" || continue
    awk -v dir="$dir" -v stem="$(basename "$file" .case)" '
      function keep(name, text) {
        if (!(name in content)) order[++count] = name
        content[name] = text
      }
      function end_section() {
        if (kind == "file") {
          keep(name, text)
          own[name] = 1
        }
        kind = ""
      }
      # A seed for each including source of the case (or of the whole file, without cases).
      function named(file,   base, other) {
        base = file
        sub(/.*\//, "", base)
        for (other in content)
          if (index(content[other], "#include \"") && index(content[other], base "\"")) return 1
        return 0
      }
      function rank(file) { return (named(file) ? 1 : 3) + (file in own ? 0 : 1) }
      function write_seeds(   i, j, out, others, pass) {
        for (i = 1; i <= count; ++i) {
          if (order[i] ~ /\// || order[i] !~ /\.s$/ || content[order[i]] !~ /#include/) continue
          if ((order[i] SUBSEP content[order[i]]) in written) continue
          written[order[i], content[order[i]]] = 1
          out = dir "/" stem "_" group "_" i ".include"
          printf "%s", content[order[i]] > out
          # The files some directive of the case names first, those of the case itself before the
          # shared ones, then the others.
          others = 0
          for (pass = 1; pass <= 4; ++pass) {
            for (j = 1; j <= count && others < 6; ++j) {
              if (j == i || order[j] == "main.s" || rank(order[j]) != pass) continue
              printf "@@file %s\n%s", order[j], content[order[j]] > out
              ++others
            }
          }
          close(out)
        }
      }
      # The shared files again, for the next case.
      function restore_shared(   i, name) {
        for (name in content) delete content[name]
        for (name in own) delete own[name]
        count = 0
        for (i = 1; i <= shared_count; ++i) keep(shared_order[i], shared_content[shared_order[i]])
      }
      /^=== / {
        end_section()
        if ($2 == "case") {
          if (!cases) {
            for (shared_count = 0; shared_count < count; ) {
              ++shared_count
              shared_order[shared_count] = order[shared_count]
              shared_content[order[shared_count]] = content[order[shared_count]]
            }
            cases = 1
          } else {
            write_seeds()
          }
          restore_shared()
          group = NR
          next
        }
        kind = $2; name = $3; text = ""
        next
      }
      kind != "" { text = text $0 "\n" }
      END {
        end_section()
        write_seeds()
      }' "$file"
  done
}

# The game sources: the examples, the library, the benchmark workloads and the case files',
# and the case files' sources with the files they include.
sources_into() {
  local dir=$1 file
  for file in "$SRC"/examples/*.s "$SRC"/lib/*.s "$SRC"/bench/workloads/*.s; do
    cp "$file" "$dir/$(basename "$(dirname "$file")")_$(basename "$file")"
  done
  case_sections file '\.s$' "$dir"
  include_seeds_into "$dir"
}

# The game files umc makes of those sources (the ones that compile), each with the library
# folder and the examples' folder to find what it includes; then the hand-made game files of
# the case files' byte sections (damaged ones among them), which the fuzzing build's
# case_bytes writes out.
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
  "$BIN/../fuzz/case_bytes" "$dir" "$SRC"/tests/cases/*/*.case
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

# Saved positions for the restore harness (tests/fuzz/restore_fuzz.cpp), whose first byte picks
# how the rest is used. Each example is played from its walkthrough's typed lines and saved at
# a few points. The lighthouse's positions go in as they are, into each of the harness's
# lighthouse states, from a pipe and through the game's command too, and damaged (cut short,
# one byte too long); every example's positions also go in after their game file (first byte
# 1), as do the other games of games_into with a position of the magic alone.
restore_seeds_into() {
  local dir=$1 work example lines total at position game
  work=$(mktemp -d)
  for example in lighthouse observatory starter; do
    cp "$SRC/examples/$example.s" "$work/$example.s"
    (cd "$work" && "$BIN/umc" -I "$SRC/examples" "$example" >/dev/null 2>&1 && mv "$example" "$example.game") || continue
    sed -n 's/^> \{0,1\}//p' "$SRC/examples/$example.check" > "$work/lines"
    total=$(wc -l < "$work/lines")
    for at in 0 3 $((total / 3)) $((total * 2 / 3)); do
      position=$work/$example.$at.position
      { head -n "$at" "$work/lines"; printf 'save\n%s\n' "$position"; } |
        "$BIN/umi" --seed 1 "$work/$example.game" >/dev/null 2>&1
      [ -s "$position" ] || continue
      game=$work/$example.game
      { printf '\001'; cat "$game"; printf '\n@@position\n'; cat "$position"; } > "$dir/${example}_game_at_$at"
      [ "$example" = lighthouse ] || continue
      printf '\000' | cat - "$position" > "$dir/lighthouse_at_${at}_begun"
      printf '\002' | cat - "$position" > "$dir/lighthouse_at_${at}_stair"
      printf '\014' | cat - "$position" > "$dir/lighthouse_at_${at}_lamp_room_pipe"
      { printf '\006'; cat "$position"; printf '\n@@lines\nup\nturn dial to 1\n'; } > "$dir/lighthouse_at_${at}_reused_typed"
      printf '\024' | cat - "$position" > "$dir/lighthouse_at_${at}_by_command"
      { printf '\002'; head -c -1 "$position"; } > "$dir/lighthouse_at_${at}_cut"
      { printf '\012'; cat "$position"; printf 'x'; } > "$dir/lighthouse_at_${at}_long_pipe"
    done
  done
  mkdir "$work/games"
  games_into "$work/games"
  for game in "$work"/games/*; do
    { printf '\001'; cat "$game"; printf '\n@@position\numv\001'; } > "$dir/game_$(basename "$game")"
  done
  rm -rf "$work"
}
