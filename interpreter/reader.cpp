/*
 * Prompts for lines until one becomes a command in game.command. Lines that were cut and meta
 * commands are dealt with first; any other line is split in place in the console's buffer, each
 * word ending as a vocabulary index or a complemented number. A line refused part way leaves its
 * first entries in game.command, which the next attempt resets.
 */
#include "interpreter/reader.h"

#include <algorithm>
#include <cstring>

#include "interpreter/console.h"
#include "interpreter/game.h"
#include "interpreter/meta.h"

namespace umi {

namespace {

// The index of the terminated word in the vocabulary, or -1.
int lookup_word(const Program& program, const char* word) {
  const std::vector<std::string>& vocab = program.vocab;
  // Binary search needs the vocabulary in ascending strcmp order, the same order that the
  // comparison uses.
  auto found = std::lower_bound(vocab.begin(), vocab.end(), word,
                                [](const std::string& w, const char* key) { return std::strcmp(w.c_str(), key) < 0; });
  if (found == vocab.end() || std::strcmp(found->c_str(), word) != 0) return -1;
  return static_cast<int>(found - vocab.begin());
}

bool store(Console& console, Command& command, std::int16_t entry) {
  if (command.nwords == MAXWORDS) {
    console.puts("There were too many words in that command.\n");
    return false;
  }
  command.words[static_cast<std::size_t>(command.nwords++)] = entry;
  return true;
}

// Turns the line (changed in place) into entries; false after printing why it cannot.
bool tokenize_command(const Program& program, Console& console, char* line, Command& command) {
  for (char* p = line; *p != '\0'; ++p)
    if (*p == '\t' || *p == '"' || *p == '\'') *p = ' ';
  command.nwords = 0;
  command.commapos = -1;
  char* p = line;
  for (;;) {
    while (*p == ' ') ++p;
    // An empty line also succeeds, with no entries.
    if (*p == '\0') return true;
    if (*p == ',') {
      if (command.commapos != -1) {
        console.puts("Commands should not have more than one comma.\n");
        return false;
      }
      // In "bob, go north" commapos is 1; a leading comma gives 0. The comma itself takes up no
      // entry.
      command.commapos = command.nwords;
      ++p;
      continue;
    }
    char* word = p;
    for (; *p != '\0' && *p != ' ' && *p != ','; ++p)
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    // The separator may be a comma that the next round must still see, as in "bob,go".
    char end = *p;
    *p = '\0';  // terminate the word for the look-up; put back below
    bool ok = true;
    // Compared after lower-casing, so "The" is dropped too, and it does not count towards
    // MAXWORDS.
    if (p - word == 3 && word[0] == 't' && word[1] == 'h' && word[2] == 'e') {
      // dropped
    } else if (word[0] == '-') {
      console.puts("Negative numbers not implemented.\n");
      ok = false;
    } else if (word[0] >= '0' && word[0] <= '9') {
      std::uint16_t value = 0;
      // Digits after a wrap still count: 65541 becomes 5, stored as ~5 = -6. Reading stops at the
      // first non-digit, so "12abc" is 12.
      for (const char* d = word; *d >= '0' && *d <= '9'; ++d) value = static_cast<std::uint16_t>(value * 10 + (*d - '0'));
      ok = store(console, command, value <= INT16_MAX ? static_cast<std::int16_t>(~value) : NUMBER_OUT_OF_RANGE);
    } else {
      int index = lookup_word(program, word);
      if (index < 0) {
        console.puts("I don't understand the word \"");
        console.puts(word);
        console.puts("\".\n");
        ok = false;
      } else {
        ok = store(console, command, static_cast<std::int16_t>(index));
      }
    }
    *p = end;
    if (!ok) return false;
  }
}

}  // namespace

void read_command(Game& game) {
  Console& console = game.console;
  for (;;) {
    console.puts("> ");
    console.getline();
    console.remember_line();
    // A cut line could mean something other than what was typed: refuse it whole.
    if (console.line_cut()) {
      console.puts("That command is too long.\n");
      continue;
    }
    // Meta commands are recognised on the line as typed, before tokenize_command lower-cases it
    // and blanks its quotes.
    if (is_meta_command(console.line())) {
      run_meta_command(game, console.line());
      continue;
    }
    if (tokenize_command(game.code(), console, console.line(), game.command)) return;
  }
}

}  // namespace umi
