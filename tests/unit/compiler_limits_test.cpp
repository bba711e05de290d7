// Compiler limits on generated sources too large to keep as cases: the method-size limit at
// its edge, the type stack's depth, nesting deep enough to exhaust a recursive parser, and
// counts the game file readers could not read back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Compiled {
  std::string out;
  int status;
  bool game_exists;
};

// Compiles the source with umc; shell_prefix runs first in the same shell (a ulimit, say).
Compiled compile_source(const std::string& source, const std::string& shell_prefix = "") {
  static int serial = 0;
  fs::path dir = fs::temp_directory_path() / ("umvir-limits-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  fs::create_directories(dir);
  std::ofstream(dir / "game.s", std::ios::binary) << source;
  // The compiler keeps its tables to the end by design: no leak report from a sanitizer build.
  std::string command = "cd '" + dir.string() + "' && " + shell_prefix + "ASAN_OPTIONS=detect_leaks=0 '" UMVIR_BIN_DIR
                        "/umc' game 2>&1";
  Compiled result{};
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.game_exists = fs::exists(dir / "game");
  fs::remove_all(dir);
  return result;
}

const std::string prologue = "property int p class c { {w} } method init {}\n";
const std::string banner = "UMVIR compiler version 1.0\n";

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(CompilerLimits, MethodSizeLimitIsExact) {
  // Each "exit" is one instruction.
  Compiled fits = compile_source(prologue + "method m {\n" + repeat("exit\n", 16383) + "}\n");
  EXPECT_EQ(fits.out, banner);
  EXPECT_EQ(fits.status, 0);
  EXPECT_TRUE(fits.game_exists);

  // Nested blocks and loops count too: 16381 exits and a while loop of 3 instructions. The
  // error is found at the closing brace on line 16385, whose line feed has been read.
  Compiled over = compile_source(prologue + "method m {\n" + repeat("exit\n", 16381) + "{ while 1 { } }\n}\n");
  EXPECT_EQ(over.out, banner + "Error line 16386: Method too large\n");
  EXPECT_EQ(over.status, 1);
  EXPECT_FALSE(over.game_exists);
}

TEST(CompilerLimits, TypeStackHolds256Entries) {
  // x == (x == (... x)): only the left operands of "==" wait on the type stack.
  auto nested = [](int n) {
    return prologue + "method m { int x print " + repeat("x == (", n) + "x" + repeat(")", n) + " }\n";
  };
  Compiled fits = compile_source(nested(255));
  EXPECT_EQ(fits.out, banner);
  EXPECT_EQ(fits.status, 0);
  Compiled over = compile_source(nested(256));
  EXPECT_EQ(over.out, banner + "Fatal Error line 2: Expression too complex\n");
  EXPECT_EQ(over.status, 1);
}

TEST(CompilerLimits, DeepNestingStopsWithDiagnostic) {
  Compiled parens = compile_source(prologue + "method m { print " + repeat("(", 200000) + "1 }\n");
  EXPECT_EQ(parens.out, banner + "Fatal Error line 2: Expression too complex\n");
  EXPECT_EQ(parens.status, 1);
  Compiled unary = compile_source(prologue + "method m { print " + repeat("- not ", 100000) + "1 }\n");
  EXPECT_EQ(unary.out, banner + "Fatal Error line 2: Expression too complex\n");
  Compiled blocks = compile_source(prologue + "method m { " + repeat("{", 200000) + " }\n");
  EXPECT_EQ(blocks.out, banner + "Fatal Error line 2: Statement too complex\n");
  Compiled ifs = compile_source(prologue + "method m { " + repeat("if 1 ", 200000) + "exit }\n");
  EXPECT_EQ(ifs.out, banner + "Fatal Error line 2: Statement too complex\n");
  EXPECT_EQ(ifs.status, 1);

  // With a small stack the limit comes sooner, but still as a diagnostic, never a crash.
  Compiled small = compile_source(prologue + "method m { print " + repeat("(", 1990) + "1" + repeat(")", 1990) + " }\n",
                                  "ulimit -s 1024 && ");
  EXPECT_EQ(small.out, banner + "Fatal Error line 2: Expression too complex\n");
  EXPECT_EQ(small.status, 1);
}

TEST(CompilerLimits, CountsAboveWhatReadersTakeAreErrors) {
  // 32767 literals and the null string make 32768 entries, one more than a count can hold;
  // the 32767 methods still fit.
  std::string methods = "method both { print \"s\" print \"s\" }\n";
  for (int i = 0; i < 32765; ++i) methods += "method m" + std::to_string(i) + " { print \"s\" }\n";
  Compiled strings = compile_source(prologue + methods);
  EXPECT_EQ(strings.out, banner + "Error line 32768: Too many strings (32768, at most 32767)\n");
  EXPECT_EQ(strings.status, 1);
  EXPECT_FALSE(strings.game_exists);

  std::string args;
  for (int i = 0; i < 32768; ++i) args += "int a" + std::to_string(i) + " ";
  Compiled arguments = compile_source(prologue + "method m " + args + "{}\n");
  EXPECT_EQ(arguments.out, banner + "Error line 3: Too many arguments in method \"m\"\n");
  EXPECT_FALSE(arguments.game_exists);
}

}  // namespace
