#include "compiler/driver.h"

#include <cstring>
#include <sys/stat.h>

#include "compiler/compiler.h"
#include "compiler/declarations.h"
#include "compiler/nesting.h"
#include "compiler/writer.h"
#include "support/banner.h"
#include "support/checked.h"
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

// The bytes of the source file (opened in mode "r"); a file that cannot be opened or read ends
// the program.
std::string read_source(const char* name) {
  std::FILE* stream = checked_fopen(name, "r");
  // Read straight into the string: a regular file's size is known, so it takes one block of
  // exactly that size; anything else (or a file that grows meanwhile) grows it step by step.
  std::string bytes;
  struct stat info {};
  if (::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode)) bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() < (1u << 16) ? (1u << 16) : bytes.size() * 2);
    std::size_t got = std::fread(bytes.data() + length, 1, bytes.size() - length, stream);
    length += got;
    if (got == 0 || std::feof(stream) || std::ferror(stream)) break;
  }
  // A source that opens but cannot be read (a directory, say) is as unreadable as a missing one.
  if (std::ferror(stream)) fatal("ERROR - Can't open file %s in mode %s", name, "r");
  std::fclose(stream);
  bytes.resize(length);
  return bytes;
}

struct CompileJob {
  Compiler& compiler;
  const std::string& game;
};

// Compiles the source and writes the game file; returns the exit status.
int compile_and_write(void* data, std::size_t stack_size) {
  auto* job = static_cast<CompileJob*>(data);
  job->compiler.nesting.stack = StackGuard(stack_size);
  const char* game = job->game.c_str();
  compile(job->compiler);
  write_game_file(job->compiler, game);
  if (job->compiler.diagnostics.failed()) remove_game_file(game);
  return job->compiler.diagnostics.failed() ? 1 : 0;
}

}  // namespace

int compile_game(std::string source, const std::string& game, std::FILE* messages) {
  Compiler compiler(std::move(source), messages);
  CompileJob job{compiler, game};
  // The parser recurses as deeply as the source nests, so it runs on a stack sized for it.
  return run_on_own_stack(compiler_stack_size(compiler.lexer.size()), compile_and_write, &job);
}

int run_compiler(int argc, char** argv) {
  // Standard output is flushed when the program exits, after this routine has returned (or
  // from within a fatal error), so its buffer lives as long as the program.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  std::printf("%s\n", UMVIR_BANNER("compiler"));
  if (argc != 2 || std::strcmp(argv[1], "?") == 0) fatal("Usage: umc filename");
  std::string source = add_extension(argv[1], ".s");
  std::string bytes = read_source(source.c_str());
  return compile_game(std::move(bytes), game_file_name(argv[1]), stdout);
}
