#include "interpreter/command.h"

#include "interpreter/console.h"

void match_command() {
  console_puts("> ");
  console_getline(linebuf);
}
