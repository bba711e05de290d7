/*
 * Answers a lone --help or --version and ends the program; with any other arguments it returns
 * having printed nothing.
 */
#include "support/help.h"

#include <cstdio>
#include <cstring>

#include "support/checked.h"

void answer_help_or_version(int argc, char** argv, const char* banner, const char* help, bool show_banner,
                            int column) {
  if (argc != 2) return;
  const bool wants_help = std::strcmp(argv[1], "--help") == 0;
  if (!wants_help && std::strcmp(argv[1], "--version") != 0) return;
  if (show_banner) std::printf("%s\n", banner);
  if (wants_help) {
    std::fputs(help, stdout);
    // Pads the option to column characters: at 13, "  --help" gets five spaces after it.
    std::printf("%-*sshow this text\n", column, "  --help");
    std::printf("%-*sshow the version\n", column, "  --version");
  }
  end_program(0);
}
