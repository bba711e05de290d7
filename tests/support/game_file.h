// Game files for the unit tests and the benchmarks. A game is described as the game file's own
// records (gamefile::GameFile) and written through the game file writer, so that every test
// file holds exactly the layout the compiler writes. Tests of damaged files take the writer's
// bytes and then change them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/gamefile.h"
#include "format/opcodes.h"
#include "format/writer.h"

namespace umvir_test {

// An instruction named by its opcode, for code written out in a test: {Op::INT, 5}.
struct Ins {
  Op op;
  int arg = 0;
};

// The stored form of the instructions (operands cut to 16 bits, as the file holds them).
std::vector<Instruction> instructions(const std::vector<Ins>& code);

// A method of the given result type, code, arguments (type code and selector) and locals.
gamefile::Method method(std::int16_t type, const std::vector<Ins>& code,
                        std::vector<gamefile::Argument> arguments = {}, std::vector<std::int16_t> locals = {});

// The smallest sound game: the null string, the player global (OBJECT), one INT property, the
// word "word", class 0 with the phrase {word}, and method 0, the init method, a VOID method
// without code. No addressee selector.
gamefile::GameFile small_game();

// A small game whose init method is the code given, with locals of the given types.
gamefile::GameFile game_with_init(const std::vector<Ins>& code, std::vector<std::int16_t> locals = {});

// Adds the text to the string table; returns its index.
int add_string(gamefile::GameFile& game, std::string text);

// Adds a VOID command method without arguments whose one pattern is the vocabulary word given.
void add_command(gamefile::GameFile& game, std::int16_t word, const std::vector<Ins>& code);

// A path in the temporary directory that no other call of this process returns.
std::string temp_game_path();

// Writes the game to the file through the game file writer.
void write_game_file(const std::string& path, const gamefile::GameFile& game);

// The bytes the writer writes for the game.
std::string game_file_bytes(const gamefile::GameFile& game);

// Overwrites the 16-bit little-endian word at the byte offset, as a damaged file would hold it.
void put_word(std::string& bytes, std::size_t offset, int value);

// The game written to a new temporary file, removed again when the object goes.
class GameFileOnDisk {
 public:
  explicit GameFileOnDisk(const gamefile::GameFile& game);
  // A file of exactly these bytes (a damaged or cut game file).
  explicit GameFileOnDisk(const std::string& bytes);
  ~GameFileOnDisk();
  GameFileOnDisk(const GameFileOnDisk&) = delete;
  GameFileOnDisk& operator=(const GameFileOnDisk&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace umvir_test
