// umi: plays a game file at the text console.
#include <cstdio>
#include <cstring>

#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/help.h"
#include "support/process.h"

int main(int argc, char** argv) {
  prepare_process();
  answer_help_or_version(argc, argv, UMVIR_BANNER("interpreter"),
                         "Usage: umi GAME\n"
                         "Plays the game file GAME (as umc wrote it) at the text console.\n"
                         "\n");
  if (argc != 2 || std::strcmp(argv[1], "?") == 0) fatal("%s\nUsage: umi filename", UMVIR_BANNER("interpreter"));
  // Standard output is fully buffered through the whole run; the buffer must outlive every
  // write, the flush at exit included.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  umi::Game game(umi::load_program(argv[1]));
  game.random.seed_from_clock();
  umi::play_game(game);
  return 0;
}
