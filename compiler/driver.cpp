#include "compiler/driver.h"

#include <cstdlib>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/declarations.h"
#include "compiler/nesting.h"
#include "compiler/web_page.h"
#include "compiler/writer.h"
#include "support/banner.h"
#include "support/checked.h"
#include "support/help.h"
#include "support/own_stack.h"
#include "support/text.h"

namespace {

// The game file name for an argument: the argument with the extension cut off, where the
// extension starts at a '.' after the last '/' or '\'.
std::string game_file_name(const char* argument) {
  std::string name = argument;
  std::size_t separator = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) name.resize(dot);
  return name;
}

struct CompileJob {
  Compiler& compiler;
  const std::string& game;
  // Whether the program ends with the job, by exit: the compilation's tables (every method's
  // code and records, the names) are then left to the system instead of being freed one by one.
  bool ends_program;
  // Whether a web page that plays the game is written beside the game file (umc --web).
  bool web_page = false;
};

// What compile_and_write returns when the source outgrew the stack it ran on.
constexpr int needs_larger_stack = -1;

// Compiles the source and writes the game file; returns the exit status, or needs_larger_stack
// when included files made the source longer than the stack asked for serves (the job is then
// run again on a larger one, and the compilation goes on).
int compile_and_write(void* data, std::size_t stack_size) {
  auto* job = static_cast<CompileJob*>(data);
  job->compiler.nesting.stack = StackGuard(stack_size);
  const char* game = job->game.c_str();
  if (!compile(job->compiler)) return needs_larger_stack;
  job->compiler.lexer.release_source();
  write_game_file(job->compiler, game);
  if (job->compiler.diagnostics.failed()) remove_game_file(game);
  int status = job->compiler.diagnostics.failed() ? 1 : 0;
  if (status == 0 && job->web_page) status = write_web_page(job->game);
  if (job->ends_program) end_program(status);
  return status;
}

int compile_game(Source source, const std::string& game, std::FILE* messages, IncludeSettings settings,
                 bool ends_program, bool web_page = false) {
  Compiler compiler(std::move(source), messages, std::move(settings));
  CompileJob job{compiler, game, ends_program, web_page};
  // The parser recurses as deeply as the source nests, so it runs on a stack sized for it; an
  // included file that makes the source longer calls for a larger one (twice its length, so
  // that a long run of includes takes few).
  Nesting& nesting = compiler.nesting;
  nesting.source_bytes = compiler.lexer.size();
  nesting.stack_request = compiler_stack_size(nesting.source_bytes);
  int status;
  while ((status = run_on_own_stack(nesting.stack_request, compile_and_write, &job)) == needs_larger_stack)
    nesting.stack_request = compiler_stack_size(2 * nesting.source_bytes);
  return status;
}

}  // namespace

int compile_game(std::string source, const std::string& game, std::FILE* messages, IncludeSettings settings) {
  return compile_game(Source(std::move(source)), game, messages, std::move(settings));
}

int compile_game(Source source, const std::string& game, std::FILE* messages, IncludeSettings settings) {
  return compile_game(std::move(source), game, messages, std::move(settings), false);
}

int run_compiler(int argc, char** argv) {
  // Standard output is flushed when the program exits, after this routine has returned (or
  // from within a fatal error), so its buffer lives as long as the program.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  std::printf("%s\n", UMVIR_BANNER("compiler"));
  answer_help_or_version(argc, argv, UMVIR_BANNER("compiler"),
                         "Usage: umc [--web] [-I DIR]... NAME\n"
                         "Compiles the game source NAME (NAME.s when NAME has no extension) into the\n"
                         "game file NAME without its extension.\n"
                         "\n"
                         "  -I DIR     look for #include files in DIR too: after the folder of the\n"
                         "             including file, before the kit's library folder (may repeat)\n"
                         "  --web      also write the game as one web page that plays it in a browser,\n"
                         "             opened from disk: the game file's name with .html (it holds the\n"
                         "             web player, built by make web)\n",
                         false);
  IncludeSettings settings;
  bool web_page = false;
  int first = 1;  // the first argument after the options
  // The options, in any order, before the name: -I DIR and --web.
  for (;;) {
    if (first + 1 < argc && std::strcmp(argv[first], "-I") == 0) {
      settings.dirs.emplace_back(argv[first + 1]);
      first += 2;
    } else if (first + 1 < argc && std::strcmp(argv[first], "--web") == 0) {
      web_page = true;
      first += 1;
    } else {
      break;
    }
  }
  if (argc - first != 1 || std::strcmp(argv[first], "?") == 0) fatal("Usage: umc filename");
  std::string source = add_extension(argv[first], ".s");
  settings.main_path = source;
  settings.library = library_folder();
  return compile_game(Source(source.c_str()), game_file_name(argv[first]), stdout, std::move(settings), true,
                      web_page);
}
