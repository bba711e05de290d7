#include "compiler/driver.h"

#include <cstdio>
#include <cstring>

#include "compiler/declarations.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/nesting.h"
#include "compiler/writer.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/own_stack.h"
#include "support/text.h"

std::string game_file_name(const char* argument) {
  std::string name = argument;
  std::size_t separator = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) name.resize(dot);
  return name;
}

namespace {

// Compiles the open source and writes the game file of that name; returns the exit status.
int compile_and_write(void* game_name) {
  const char* game = static_cast<const std::string*>(game_name)->c_str();
  compile();
  write_game_file(game);
  if (errorflag) remove_game_file(game);
  return errorflag;
}

}  // namespace

int run_compiler(int argc, char** argv) {
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  std::printf("%s\n", UMVIR_BANNER("compiler"));
  if (argc != 2 || std::strcmp(argv[1], "?") == 0) fatal("Usage: umc filename");
  std::string source = add_extension(argv[1], ".s", false);
  open_source(source.c_str());
  std::string game = game_file_name(argv[1]);
  // The parser recurses as deeply as the source nests, so it runs on a stack sized for it.
  return run_on_own_stack(compiler_stack_size(source_size()), compile_and_write, &game);
}
