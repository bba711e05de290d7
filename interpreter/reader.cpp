#include "interpreter/reader.h"

#include <cstdlib>

#include "interpreter/console.h"
#include "interpreter/model.h"
#include "support/text.h"

namespace umi {

std::int16_t cmdwords[MAXWORDS];
int ncmdwords;
int commapos;

int lookup_word(const char* word) {
  if (nvocab <= 0) return -1;
  auto* found = static_cast<char**>(std::bsearch(&word, vocab, static_cast<std::size_t>(nvocab), sizeof vocab[0], compare_word_ptrs));
  return found == nullptr ? -1 : static_cast<int>(found - vocab);
}

namespace {

bool store(std::int16_t entry) {
  if (ncmdwords == MAXWORDS) {
    console_puts("There were too many words in that command.\n");
    return false;
  }
  cmdwords[ncmdwords++] = entry;
  return true;
}

}  // namespace

bool tokenize_command(char* line) {
  for (char* p = line; *p != '\0'; ++p)
    if (*p == '\t' || *p == '"' || *p == '\'') *p = ' ';
  ncmdwords = 0;
  commapos = -1;
  char* p = line;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') return true;
    if (*p == ',') {
      if (commapos != -1) {
        console_puts("Commands should not have more than one comma.\n");
        return false;
      }
      commapos = ncmdwords;
      ++p;
      continue;
    }
    char* word = p;
    for (; *p != '\0' && *p != ' ' && *p != ','; ++p)
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    char end = *p;
    *p = '\0';  // terminate the word for the look-up; put back below
    bool ok = true;
    if (p - word == 3 && word[0] == 't' && word[1] == 'h' && word[2] == 'e') {
      // dropped
    } else if (word[0] == '-') {
      console_puts("Negative numbers not implemented.\n");
      ok = false;
    } else if (word[0] >= '0' && word[0] <= '9') {
      std::uint16_t value = 0;
      for (const char* d = word; *d >= '0' && *d <= '9'; ++d) value = static_cast<std::uint16_t>(value * 10 + (*d - '0'));
      ok = store(value <= INT16_MAX ? static_cast<std::int16_t>(~value) : NUMBER_OUT_OF_RANGE);
    } else {
      int index = lookup_word(word);
      if (index < 0) {
        console_puts("I don't understand the word \"");
        console_puts(word);
        console_puts("\".\n");
        ok = false;
      } else {
        ok = store(static_cast<std::int16_t>(index));
      }
    }
    *p = end;
    if (!ok) return false;
  }
}

void read_command() {
  for (;;) {
    console_puts("> ");
    console_getline(linebuf);
    // A cut line could mean something other than what was typed: refuse it whole.
    if (console_line_cut) {
      console_puts("That command is too long.\n");
      continue;
    }
    if (tokenize_command(linebuf)) return;
  }
}

}  // namespace umi
