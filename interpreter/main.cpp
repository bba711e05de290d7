// umi: plays a game file at the text console.
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/check.h"
#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/options.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/help.h"
#include "support/process.h"

int main(int argc, char** argv) {
  prepare_process();
  const std::string help = std::string("Usage: umi [OPTION]... GAME\n"
                                       "Plays the game file GAME (as umc wrote it) at the text console.\n"
                                       "\n") +
                           umi::play_options_help;
  answer_help_or_version(argc, argv, UMVIR_BANNER("interpreter"), help.c_str(), true, 21);
  umi::PlayOptions options;
  if (!umi::parse_play_options(argc, argv, options) || options.game == "?")
    fatal("%s\nUsage: umi filename", UMVIR_BANNER("interpreter"));
  // Standard output is fully buffered through the whole run; the buffer must outlive every
  // write, the flush at exit included.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  if (!options.check.empty()) return umi::run_check(options);
  umi::Game game(umi::load_program(options.game.c_str()));
  game.console.set_page(options.width, options.height);
  game.console.set_echo(options.echo);
  // A transcript asked for on the command line is refused before anything is played, so that
  // nobody plays on believing the game is recorded.
  if (!options.transcript.empty() && !game.console.transcript().start(options.transcript))
    fatal("ERROR - Can't open transcript file %s", options.transcript.c_str());
  if (options.seeded)
    game.random.state = options.seed;
  else
    game.random.seed_from_clock();
  umi::play_game(game);
  return 0;
}
