/*
 * Prompts for one command line and leaves it in linebuf.
 */
#include "interpreter/command.h"

#include "interpreter/console.h"

namespace umi {

void match_command() {
  // The trailing space ends the word; a word still collecting is not printed before reading.
  console_puts("> ");
  console_getline(linebuf);
}

}  // namespace umi
