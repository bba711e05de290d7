/*
 * Builds game records in memory and turns them into game files for tests. Helpers start from one
 * minimal game and append to or replace its tables, so indices handed out earlier stay valid. The
 * records then go through the game file writer to a temporary path, and their bytes can be read
 * back, damaged and stored again as a raw file.
 */
#include "tests/support/game_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/binfile.h"

namespace umvir_test {

namespace {

constexpr std::int16_t type_code(Type type) { return static_cast<std::int16_t>(type); }

}  // namespace

std::vector<Instruction> instructions(const std::vector<Ins>& code) {
  std::vector<Instruction> stored;
  stored.reserve(code.size());
  // The narrowing wraps silently: an argument of 40000 is stored as -25536.
  for (const Ins& i : code)
    stored.push_back({static_cast<std::uint16_t>(i.op), static_cast<std::int16_t>(i.arg)});
  return stored;
}

gamefile::Method method(std::int16_t type, const std::vector<Ins>& code, std::vector<gamefile::Argument> arguments,
                        std::vector<std::int16_t> locals) {
  gamefile::Method m;
  m.type = type;
  m.arguments = std::move(arguments);
  m.locals = std::move(locals);
  m.code = instructions(code);
  return m;
}

gamefile::GameFile small_game() {
  gamefile::GameFile game;
  game.strings = {"*NULL STRING*"};
  game.globals = {type_code(Type::OBJECT)};
  game.properties = {type_code(Type::INT)};
  game.vocabulary = {"word"};
  game.classes = {gamefile::Class{{{0}}}};
  game.methods = {gamefile::Method{}};
  // Index into methods; game_with_init relies on it being 0 when it fills methods[0].
  game.init = 0;
  game.select_addressee = -1;
  return game;
}

gamefile::GameFile game_with_init(const std::vector<Ins>& code, std::vector<std::int16_t> locals) {
  gamefile::GameFile game = small_game();
  game.methods[0].code = instructions(code);
  game.methods[0].locals = std::move(locals);
  return game;
}

int add_string(gamefile::GameFile& game, std::string text) {
  game.strings.push_back(std::move(text));
  // In a fresh small_game the null string holds index 0, so the first text added gets 1.
  return static_cast<int>(game.strings.size()) - 1;
}

void add_command(gamefile::GameFile& game, std::int16_t word, const std::vector<Ins>& code) {
  gamefile::Method m;
  m.patterns = {{word}};
  m.code = instructions(code);
  // Appended last, so the init method keeps index 0.
  game.methods.push_back(m);
}

std::string temp_game_path() {
  static int counter = 0;
  // The process id separates test programs running at once, the counter the calls within one.
  return (std::filesystem::temp_directory_path() /
          ("umvir-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
      .string();
}

void write_game_file(const std::string& path, const gamefile::GameFile& game) {
  BinFile out = checked_create(path.c_str());
  gamefile::write_game(out, game);
  checked_close(out);
}

std::string game_file_bytes(const gamefile::GameFile& game) {
  GameFileOnDisk file(game);
  std::ifstream in(file.path(), std::ios::binary);
  // The result is built before the locals go; then the stream closes before the file is removed.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_word(std::string& bytes, std::size_t offset, int value) {
  if (offset + 2 > bytes.size()) throw std::out_of_range("put_word past the end of the bytes");
  // Negative values keep their two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
  auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

GameFileOnDisk::GameFileOnDisk(const gamefile::GameFile& game) : path_(temp_game_path()) {
  write_game_file(path_, game);
}

GameFileOnDisk::GameFileOnDisk(const std::string& bytes) : path_(temp_game_path()) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // test opens the path.
  std::ofstream(path_, std::ios::binary) << bytes;
}

GameFileOnDisk::~GameFileOnDisk() { std::filesystem::remove(path_); }

}  // namespace umvir_test
