// umi: plays a game file at the text console.
#include <cstdio>
#include <cstring>

#include "interpreter/driver.h"
#include "interpreter/loader.h"
#include "interpreter/match.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/process.h"
#include "support/random.h"

int main(int argc, char** argv) {
  prepare_process();
  if (argc != 2 || std::strcmp(argv[1], "?") == 0) fatal("%s\nUsage: umi filename", UMVIR_BANNER("interpreter"));
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  seed_random();
  umi::load_game(argv[1]);
  umi::play_game(umi::match_command);
  return 0;
}
