// umd: lists a game file on standard output.
#include <cstdio>
#include <cstring>

#include "disassembler/dump.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/help.h"

int main(int argc, char** argv) {
  answer_help_or_version(argc, argv, UMVIR_BANNER("disassembler"),
                         "Usage: umd GAME\n"
                         "Lists every section of the game file GAME on standard output.\n"
                         "\n");
  if (argc != 2 || std::strcmp(argv[1], "?") == 0) fatal("%s\nUsage: umd filename", UMVIR_BANNER("disassembler"));
  // Standard output is flushed when the program exits, after main has returned (or from within
  // a fatal error), so its buffer lives as long as the program.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  dump_game(argv[1], stdout);
  return 0;
}
