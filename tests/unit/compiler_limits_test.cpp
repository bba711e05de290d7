// Compiler limits on generated sources too large to keep as cases: the method-size limit at
// its edge, the type stack's depth, nesting of every kind at its limits and far beyond them,
// counts the game file readers could not read back, and sources larger than the memory allows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/sanitizer.h"

namespace fs = std::filesystem;

namespace {

// A sanitized umc that ends (exit never returns) with tens of megabytes of its stack in use
// gets a notice from the sanitizer runtime that it will not clear that much of the stack's
// shadow; the program is ending, so nothing can follow it. The notice is dropped, nothing else.
void drop_sanitizer_stack_notice(std::string& out) {
  if (!sanitized_build) return;
  std::size_t at = out.find("WARNING: ASan is ignoring requested __asan_handle_no_return");
  const std::string last_line = "For details see https://github.com/google/sanitizers/issues/189\n";
  std::size_t end = out.find(last_line, at);
  if (at == std::string::npos || end == std::string::npos) return;
  std::size_t start = out.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  out.erase(start, end + last_line.size() - start);
}

struct Compiled {
  std::string out;
  int status;
  bool game_exists;
  std::string game;  // the game file's bytes after the run
};

// Compiles the source with umc; shell_prefix runs first in the same shell (a ulimit, say). A
// non-empty earlier_game is laid down as the game file before the run.
Compiled compile_source(const std::string& source, const std::string& shell_prefix = "",
                        const std::string& earlier_game = "",
                        const std::vector<std::pair<std::string, std::string>>& included = {}) {
  static int serial = 0;
  fs::path dir = fs::temp_directory_path() / ("umvir-limits-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  fs::create_directories(dir);
  std::ofstream(dir / "game.s", std::ios::binary) << source;
  if (!earlier_game.empty()) std::ofstream(dir / "game", std::ios::binary) << earlier_game;
  for (const auto& [name, text] : included) std::ofstream(dir / name, std::ios::binary) << text;
  // Every compilation owns what it allocates, so a sanitizer build of umc leaks nothing, even
  // when a fatal error ends it: its leak check is on.
  std::string command = "cd '" + dir.string() + "' && " + shell_prefix + "ASAN_OPTIONS=detect_leaks=1 '" UMVIR_BIN_DIR
                        "/umc' game 2>&1";
  Compiled result{};
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  int status = pclose(pipe);
  drop_sanitizer_stack_notice(result.out);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.game_exists = fs::exists(dir / "game");
  if (result.game_exists) {
    std::ifstream in(dir / "game", std::ios::binary);
    result.game.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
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

// One source per nesting case, at the edge of what compiles. Every construct of a row sits on
// line 2, so a diagnostic found inside it names line 2.
struct NestingCase {
  const char* name;
  std::string body;              // the statements of method m
  std::string expected;          // standard output and error after the banner
  int status;
  std::string shell_prefix = "";  // a ulimit, say
};

std::string nested_parens(int n) { return "print " + repeat("(", n) + "1" + repeat(")", n); }

// x == (x == (... x)): only the left operands of "==" wait on the type stack, so n operators
// make n + 1 entries.
std::string equality_chain(int n) { return "int x print " + repeat("x == (", n) + "x" + repeat(")", n); }

std::string else_if_chain(int branches) {
  std::string chain = "int x ";
  for (int i = 0; i < branches; ++i) chain += (i ? " else if x == " : "if x == ") + std::to_string(i) + " print " + std::to_string(i);
  return chain;
}

// Method m follows f, which it calls, on the line after the prologue.
const std::string methods_line = "method int f int a { return a } method m { ";
const std::string too_deep = "Fatal Error line 2: Nesting too deep for the available stack\n";
const std::string paren_limit = "Fatal Error line 2: Parentheses nested too deeply\n";

TEST(CompilerLimits, NestingWithinTheLimitsCompiles) {
  const NestingCase cases[] = {
      {"2000 nested parentheses", nested_parens(2000), "", 0},
      {"parentheses at the limit", nested_parens(100000), "", 0},
      {"one parenthesis over the limit", nested_parens(100001), paren_limit, 1},
      {"a million nested parentheses", nested_parens(1000000), paren_limit, 1},
      {"256 type stack entries", equality_chain(255), "", 0},
      {"257 type stack entries", equality_chain(256), "Fatal Error line 2: Expression too complex\n", 1},
      // 8 instructions a branch, 15999 in all: within the method-size limit.
      {"an else-if chain of 2000 branches", else_if_chain(2000), "", 0},
      {"2001 nested blocks", repeat("{", 2001) + "exit" + repeat("}", 2001), "", 0},
      {"a million nested blocks", repeat("{", 1000000) + "exit" + repeat("}", 1000000), "", 0},
      {"2000 prefix operators", "print " + repeat("- not ", 1000) + "1", "", 0},
      // Prefix operators cost no stack: a million of them are only too much code, found at the
      // method's closing brace on line 3 once the line feed after it is read.
      {"a million prefix operators", "print " + repeat("-", 1000000) + "1", "Error line 4: Method too large\n", 1},
      {"a call chain 3000 deep", "print " + repeat("this f ", 3000) + "1", "", 0},
      {"8191 nested ifs", repeat("if 1 ", 8191) + "exit", "", 0},
      // Recursion that appends code cannot go deeper than a method's size allows; a million
      // levels meet the stack guard first.
      {"a million nested ifs", repeat("if 1 ", 1000000) + "exit", too_deep, 1},
      {"a call chain a million deep", "print " + repeat("this f ", 1000000) + "1", too_deep, 1},
      {"a million nested random", "print " + repeat("random ", 1000000) + "6", too_deep, 1},
      {"a million nested random with parentheses", "print " + repeat("random (", 1000000) + "6", too_deep, 1},
      // The shell's stack limit does not reach the compiler's own stack.
      {"2000 nested parentheses on a 64 KiB stack", nested_parens(2000), "", 0, "ulimit -s 64 && "},
      {"a call chain 3000 deep on a 64 KiB stack", "print " + repeat("this f ", 3000) + "1", "", 0, "ulimit -s 64 && "},
      {"a million nested parentheses on a 64 KiB stack", nested_parens(1000000), paren_limit, 1, "ulimit -s 64 && "},
      {"a million nested ifs on a 64 KiB stack", repeat("if 1 ", 1000000) + "exit", too_deep, 1, "ulimit -s 64 && "},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Compiled result = compile_source(prologue + methods_line + c.body + "\n}\n", c.shell_prefix);
    EXPECT_EQ(result.out, banner + c.expected);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.game_exists, c.status == 0);
  }
}

// An included file nests as deeply as the same text in one file: the parser's stack grows with
// the files read. Method m is the whole of deep.s, included by main or through another file.
TEST(CompilerLimits, NestingInIncludedFilesReachesTheSameLimits) {
  const NestingCase cases[] = {
      {"parentheses at the limit", nested_parens(100000), "", 0},
      {"one parenthesis over the limit", nested_parens(100001),
       "Fatal Error line 1 in \"deep.s\": Parentheses nested too deeply\n", 1},
      {"a million nested ifs", repeat("if 1 ", 1000000) + "exit",
       "Fatal Error line 1 in \"deep.s\": Nesting too deep for the available stack\n", 1},
  };
  for (const NestingCase& c : cases) {
    for (bool through_another : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (through_another ? ", included through another file" : ""));
      std::vector<std::pair<std::string, std::string>> files = {{"deep.s", methods_line + c.body + "\n}\n"}};
      if (through_another) files.push_back({"middle.s", "int m1\n#include \"deep.s\"\nint m2\n"});
      Compiled result = compile_source(prologue + (through_another ? "#include \"middle.s\"\n" : "#include \"deep.s\"\n"),
                                       "", "", files);
      EXPECT_EQ(result.out, banner + c.expected);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.game_exists, c.status == 0);
    }
  }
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

// Running out of memory ends umc with the kit's own message and status 1, never an abort, and
// leaves no game file. A sanitizer build keeps its runtime's allocator and reserves more
// address space than any such limit allows, so these run in the release build only.
constexpr const char* memory_limit = "ulimit -v 100000 && ";  // KiB

// The byte count of the message "ERROR - Can't allocate N bytes of memory" after the banner,
// when that is the whole output; otherwise 0.
std::size_t allocation_failure(const std::string& out) {
  static const std::string head = banner + "ERROR - Can't allocate ";
  static const std::string tail = " bytes of memory\n";
  if (out.size() <= head.size() + tail.size() || out.compare(0, head.size(), head) != 0) return 0;
  if (out.compare(out.size() - tail.size(), tail.size(), tail) != 0) return 0;
  std::string number = out.substr(head.size(), out.size() - head.size() - tail.size());
  if (number.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(number);
}

TEST(CompilerLimits, SourceLargerThanMemoryIsReported) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
  // The whole source is read into one block of at least its size.
  std::string source = prologue + "// " + std::string(150000000, 'x') + "\n";
  Compiled big = compile_source(source, memory_limit);
  EXPECT_GT(allocation_failure(big.out), source.size()) << big.out;
  EXPECT_EQ(big.status, 1);
  EXPECT_FALSE(big.game_exists);
}

TEST(CompilerLimits, TablesLargerThanMemoryAreReported) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
  // 35 MB of source whose string literals and code outgrow the limit while they are compiled.
  Compiled tables = compile_source(prologue + "method m {\n" + repeat("print \"abcdefgh\"\n", 2000000) + "}\n", memory_limit);
  EXPECT_NE(allocation_failure(tables.out), 0u) << tables.out;
  EXPECT_EQ(tables.status, 1);
  EXPECT_FALSE(tables.game_exists);
}

TEST(CompilerLimits, RunningOutOfMemoryKeepsAnEarlierGameFile) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
  // Running out of memory is a fatal error: like any other, it leaves the game file of an
  // earlier run as it was, neither truncated nor removed.
  const std::string earlier = "an earlier game file";
  Compiled tables = compile_source(prologue + "method m {\n" + repeat("print \"abcdefgh\"\n", 2000000) + "}\n",
                                   memory_limit, earlier);
  EXPECT_NE(allocation_failure(tables.out), 0u) << tables.out;
  EXPECT_EQ(tables.status, 1);
  EXPECT_EQ(tables.game, earlier);
}

TEST(CompilerLimits, EveryMemoryLimitEndsInAGameOrTheMessage) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
  // A valid game of 300 methods of 16382 instructions: 5 MB of source, 20 MB of code.
  std::string methods;
  for (int i = 0; i < 300; ++i) methods += "method m" + std::to_string(i) + " { print " + std::string(16380, '-') + "1 }\n";
  int compiled = 0, refused = 0;
  for (int kib = 10000; kib <= 60000; kib += 5000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    Compiled result = compile_source(prologue + methods, "ulimit -v " + std::to_string(kib) + " && ");
    if (result.status == 0) {
      ++compiled;
      EXPECT_EQ(result.out, banner);
      EXPECT_TRUE(result.game_exists);
    } else {
      ++refused;
      EXPECT_NE(allocation_failure(result.out), 0u) << result.out;
      EXPECT_EQ(result.status, 1);
      EXPECT_FALSE(result.game_exists);
    }
  }
  // The range runs from too little memory to enough.
  EXPECT_GT(compiled, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
