// Compilations in one process are independent: each source compiled in-process through the
// compiler library, one after another, gives exactly the messages and game file that umc gives
// for it alone. The sources reuse one another's names in other roles (a global here, a
// property, class, method or local there), so any table, name or error state left over from
// an earlier compilation changes the game file or the messages of a later one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/driver.h"
#include "compiler/packed_code.h"
#include "compiler/placeholders.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  std::string messages;  // after umc's banner
  int status;
  bool game_exists;
  std::string game;
};

using umvir_test::read_file;

// Fills in whether the game file exists, its bytes, and removes it.
void take_game(const fs::path& game, Result& result) {
  result.game_exists = fs::exists(game);
  if (result.game_exists) result.game = read_file(game);
  fs::remove(game);
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("umvir-compiler-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

const std::string banner = "UMVIR compiler version 1.0\n";

// umc run as a program on the source alone.
Result run_umc(const fs::path& dir, const std::string& source) {
  std::ofstream(dir / "alone.s", std::ios::binary) << source;
  std::string command = "cd '" + dir.string() + "' && '" UMVIR_BIN_DIR "/umc' alone";
  Result result{};
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.messages.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.messages.compare(0, banner.size(), banner) == 0) result.messages.erase(0, banner.size());
  take_game(dir / "alone", result);
  return result;
}

// The same source compiled in this process.
Result compile_here(const fs::path& dir, const std::string& source) {
  Result result{};
  std::FILE* messages = std::tmpfile();
  if (messages == nullptr) {
    ADD_FAILURE() << "no temporary file for the messages";
    return result;
  }
  result.status = compile_game(source, (dir / "here").string(), messages);
  std::rewind(messages);
  for (int c; (c = std::fgetc(messages)) != EOF;) result.messages += static_cast<char>(c);
  std::fclose(messages);
  take_game(dir / "here", result);
  return result;
}

// Uses door as a global, weight as an int property, k as a local, take as a command.
const std::string first_game = R"(
property int weight
property object holder
int door
class box { {box} {wooden box} }
method init { door = 3 }
method int near { return this weight > door }
method take object o near verbs { {take o} {get o} } {
  int k
  while k < 10 { if k == 5 break print "taking" k = k + 1 }
  o holder = this
}
)";

// Ordinary errors only: the game file is removed and the status is 1. door is a property
// here and k a global, and the vocabulary is another.
const std::string faulty_game = R"(
property string door
int k
class lamp { {brass lamp} {lamp} }
method init { print "lit" break k = "x" }
method int near "far away" { return 1 }
)";

// door is a class and a method name here, weight a string property, k an argument; its
// strings and vocabulary differ, and nothing in it may resolve to the earlier games' records.
const std::string second_game = R"(
property string weight
class door { {door} {oak door} {k} }
method init { print "opened" }
method door object k { k weight = "heavy" print k weight }
method int always { return 1 }
method open object k always verbs { {open k} {unlock k} } { this door k do { continue } while 0 }
)";

TEST(Compiler, CompilationsInOneProcessAreIndependent) {
  Scratch scratch;
  const std::vector<std::string> sources = {first_game, faulty_game, second_game, first_game};
  std::vector<Result> alone;
  for (const std::string& source : sources) alone.push_back(run_umc(scratch.dir, source));
  // The fixtures are what they claim: two good games and one with errors.
  ASSERT_EQ(alone[0].status, 0) << alone[0].messages;
  ASSERT_EQ(alone[1].status, 1);
  ASSERT_EQ(alone[1].messages, "Error line 6: Different types in assignment\nError line 7: BREAK outside loop\n");
  ASSERT_EQ(alone[2].status, 0) << alone[2].messages;
  ASSERT_NE(alone[0].game, alone[2].game);

  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE("source " + std::to_string(i));
    Result here = compile_here(scratch.dir, sources[i]);
    EXPECT_EQ(here.messages, alone[i].messages);
    EXPECT_EQ(here.status, alone[i].status);
    EXPECT_EQ(here.game_exists, alone[i].game_exists);
    EXPECT_EQ(here.game, alone[i].game);
  }
}

// A source of about a megabyte with every kind of token at every offset: umc reads a file in
// pieces as it goes, and whatever byte a piece ends on, the file must compile exactly as the
// same text handed over whole. Carriage returns are dropped and a byte 26 ends the text, so
// they are spread through it too; the faulty variant's error checks the line count at the end.
std::string piecewise_source(bool faulty) {
  std::string source = "property int weight class box { {box} } method init { }\r\n";
  for (int i = 0; source.size() < (1u << 20); ++i) {
    std::string n = std::to_string(i);
    std::string name = "Local_" + std::string(static_cast<std::size_t>(i % 700), 'X') + n;
    source += "method m" + n + " {\r\n int " + name + " " + name + " = " + std::to_string(i * 37 % 100000) +
              " // a comment of some length " + std::string(static_cast<std::size_t>(i % 97), '/') + "\r\n" +
              " print \"text " + n + std::string(static_cast<std::size_t>(i % 300), 's') + "\\n\\41\"\r\n   \"joined\"" +
              " /* a block\r\ncomment " + std::string(static_cast<std::size_t>(i % 211), '*') + " */ print " + name +
              " }\r\n";
  }
  if (faulty) source += "method bad { print this }\n";
  return source + "\x1a print this \x01";
}

TEST(Compiler, ASourceFileReadInPiecesIsTheWholeText) {
  Scratch scratch;
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "with an error at the end" : "without errors");
    std::string source = piecewise_source(faulty);
    Result alone = run_umc(scratch.dir, source);
    Result here = compile_here(scratch.dir, source);
    if (faulty) {
      EXPECT_EQ(alone.status, 1);
      EXPECT_EQ(alone.messages.substr(alone.messages.find(':')), ": Can only print int or string expression\n");
    } else {
      EXPECT_EQ(alone.status, 0) << alone.messages.substr(0, 200);
      EXPECT_GT(alone.game.size(), 100000u);
    }
    EXPECT_EQ(here.messages, alone.messages);
    EXPECT_EQ(here.status, alone.status);
    EXPECT_EQ(here.game, alone.game);
  }
}

// A compiled method's code is kept packed until it is written: every operand at the edges of
// its encodings, for every kind of instruction, unpacks to the instruction packed.
TEST(Compiler, PackedCodeKeepsEveryInstruction) {
  const std::int16_t operands[] = {0, 1, 13, 14, 15, 254, 255, 256, 999, 32767, -1, -2, -255, -32768};
  std::vector<Instruction> code;
  for (int op = 0; op < nopcodes; ++op) {
    if (!opcode_table[static_cast<std::size_t>(op)].takes_operand()) {
      code.push_back({static_cast<std::uint16_t>(op), 0});
      continue;
    }
    for (std::int16_t operand : operands) code.push_back({static_cast<std::uint16_t>(op), operand});
  }
  code.push_back({BREAK_PLACEHOLDER, -1});
  code.push_back({CONTINUE_PLACEHOLDER, -1});
  code.push_back({static_cast<std::uint16_t>(Op::JMP), 3});

  PackedCode packed(code);
  EXPECT_EQ(packed.size(), code.size());
  std::vector<Instruction> unpacked = {{static_cast<std::uint16_t>(Op::EXIT), 0}};  // replaced
  packed.unpack(unpacked);
  ASSERT_EQ(unpacked.size(), code.size());
  for (std::size_t i = 0; i < code.size(); ++i) {
    SCOPED_TRACE("instruction " + std::to_string(i));
    EXPECT_EQ(unpacked[i].opcode, code[i].opcode);
    EXPECT_EQ(unpacked[i].operand, code[i].operand);
  }
  std::size_t visited = 0;
  packed.for_each([&](Instruction instruction) { EXPECT_EQ(instruction.opcode, code[visited++].opcode); });
  EXPECT_EQ(visited, code.size());

  PackedCode empty{std::vector<Instruction>{}};
  empty.unpack(unpacked);
  EXPECT_TRUE(unpacked.empty());
}

// umc finds the kit's library folder relative to its own executable: share/umvir/lib under the
// prefix of an installed program, lib/ of the source tree for one in build/bin/. A file found
// there is named in messages by its path under the folder, and a file beside the source still
// comes first.
TEST(Compiler, LibraryFolderBesideTheExecutable) {
  Scratch scratch;
  const struct {
    const char* name;
    const char* program;  // where umc is put, under the scratch folder
    const char* library;  // the library folder for it
  } layouts[] = {
      {"installed", "prefix/bin/umc", "prefix/share/umvir/lib"},
      {"source tree", "tree/build/bin/umc", "tree/lib"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const fs::path program = scratch.dir / layout.program, library = scratch.dir / layout.library;
    fs::create_directories(program.parent_path());
    fs::create_directories(library / "parts");
    fs::copy_file(UMVIR_BIN_DIR "/umc", program, fs::copy_options::overwrite_existing);
    std::ofstream(library / "kit.s") << "property int p\nclass thing { {thing} }\n#include \"parts/bad.s\"\n";
    std::ofstream(library / "parts" / "bad.s") << "int g\nmethod m { g = \"s\" }\n";
    const fs::path game = scratch.dir / "game";
    fs::create_directories(game);
    std::ofstream(game / "main.s") << "#include \"kit.s\"\nmethod init { }\n";
    auto umc = [&] {
      std::string command = "cd '" + game.string() + "' && '" + program.string() + "' main";
      std::string out;
      std::FILE* pipe = popen(command.c_str(), "r");
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
      pclose(pipe);
      return out;
    };
    EXPECT_EQ(umc(), banner + "Error line 3 in \"parts/bad.s\": Different types in assignment\n");
    // A file of the same name beside the source is found first.
    std::ofstream(game / "kit.s") << "property int p\nclass thing { {thing} }\n";
    EXPECT_EQ(umc(), banner);
    EXPECT_TRUE(fs::exists(game / "main"));
    fs::remove_all(game);
  }
}

}  // namespace
