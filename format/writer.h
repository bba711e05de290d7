// The game file writer: the plain records of a whole game, and the routine that writes them
// as a game file's bytes, every section in file order (the layout is drawn in decoder.h).
//
// The writer checks nothing: the records hold what the file will hold, and whoever fills them
// makes sure that no list is longer than max_count (a longer one would be written with its
// count cut to 16 bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/gamefile.h"
#include "support/binfile.h"

namespace gamefile {

// A class phrase (vocabulary indices) or a verb pattern (vocabulary indices, or ~argument
// for an argument's slot).
using Phrase = std::vector<std::int16_t>;

struct Argument {
  std::int16_t type;
  std::int16_t selector;  // a method index, or -1
};

struct Method {
  std::int16_t type = static_cast<std::int16_t>(Type::VOID);
  std::vector<Argument> arguments;
  std::vector<std::int16_t> locals;  // type codes
  std::vector<Phrase> patterns;
  std::int16_t message = -1;         // a string index, or -1
  std::vector<Instruction> code;
};

struct Class {
  std::vector<Phrase> phrases;
};

struct GameFile {
  std::vector<std::string> strings;
  std::vector<std::int16_t> globals;     // type codes
  std::vector<std::int16_t> properties;  // type codes
  std::vector<std::string> vocabulary;   // ascending
  std::vector<Class> classes;
  std::int16_t init = 0;
  std::int16_t select_addressee = -1;
  std::vector<Method> methods;
};

// Writes the game to an open file. It allocates nothing; a failed write ends the program
// through checked_write's message.
void write_game(BinFile& out, const GameFile& game);

// The same in parts, for a writer that makes each method's record only as it writes it: the
// head is everything before the first method, with the count of methods to follow (game.methods
// itself is not read), then each method in order. The bytes are those of write_game.
void write_game_head(BinFile& out, const GameFile& game, std::size_t methods);
void write_method(BinFile& out, const Method& method);

}  // namespace gamefile
