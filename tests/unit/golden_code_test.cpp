// The code sections of the golden cases: a method's code read from a game file as instruction
// names and operands, and the failures it reports (in place of ending the test runner) for a
// missing method and for a file that cannot be decoded.
#include <gtest/gtest.h>

#include <string>

#include "tests/golden/game_code.h"
#include "tests/support/game_file.h"

namespace {

using namespace umvir_test;
using O = Op;

// Method 0 without code; method 1 with a jump, a constant, an instruction without an operand
// and an opcode outside the table.
gamefile::GameFile two_methods() {
  gamefile::GameFile game = small_game();
  game.methods.push_back(method(0, {{O::JMP, -1}, {O::INT, 7}, {O::PRINTINT}}));
  game.methods[1].code.push_back({45, -3});
  return game;
}

TEST(GoldenCode, MethodCodeIsListedByName) {
  const GameFileOnDisk file(two_methods());
  std::string lines, error;
  ASSERT_TRUE(method_code(file.path(), 1, lines, error)) << error;
  EXPECT_EQ(lines, "JMP -1\nINT 7\nPRINTINT\n?45 -3\n");
  lines.clear();
  ASSERT_TRUE(method_code(file.path(), 0, lines, error)) << error;
  EXPECT_EQ(lines, "");
}

TEST(GoldenCode, FailuresAreReportedNotFatal) {
  const std::string bytes = game_file_bytes(two_methods());
  std::string wrong_magic = bytes;
  wrong_magic[0] = 'x';
  const GameFileOnDisk whole(bytes), cut(bytes.substr(0, bytes.size() - 2)), not_a_game(wrong_magic);
  const struct {
    const char* name;
    std::string path;
    int method;
    std::string error;
  } cases[] = {
      {"a method past the last", whole.path(), 2, "no method 2"},
      {"a negative method", whole.path(), -1, "no method -1"},
      {"a file that ends inside the code", cut.path(), 1, "ERROR - Can't read 16 bytes from file"},
      {"a wrong magic", not_a_game.path(), 0, "Not an UMVIR file"},
      {"a missing file", whole.path() + "-missing", 0, "ERROR - Can't open file " + whole.path() + "-missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string lines, error;
    EXPECT_FALSE(method_code(c.path, c.method, lines, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lines, "");
  }
}

}  // namespace
