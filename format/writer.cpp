#include "format/writer.h"

namespace gamefile {

namespace {

class Writer {
 public:
  explicit Writer(BinFile& out) : out_(out) {}

  void word(int value) {
    auto bits = static_cast<std::uint16_t>(value);
    unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>(bits >> 8)};
    checked_write(out_, bytes, 2);
  }

  void count(std::size_t n) { word(static_cast<int>(n)); }

  void text(const std::string& text) {
    count(text.size());
    checked_write(out_, text.data(), text.size());
  }

  void words(const std::vector<std::int16_t>& list) {
    count(list.size());
    for (std::int16_t value : list) word(value);
  }

  void phrases(const std::vector<Phrase>& list) {
    count(list.size());
    for (const Phrase& phrase : list) words(phrase);
  }

  void method(const Method& m) {
    word(m.type);
    count(m.arguments.size());
    for (const Argument& a : m.arguments) {
      word(a.type);
      word(a.selector);
    }
    words(m.locals);
    phrases(m.patterns);
    word(m.message);
    count(m.code.size());
    for (const Instruction& instruction : m.code) {
      word(instruction.opcode);
      word(instruction.operand);
    }
  }

 private:
  BinFile& out_;
};

}  // namespace

void write_game(BinFile& out, const GameFile& game) {
  Writer w(out);
  checked_write(out, game_magic.data(), game_magic.size());
  w.count(game.strings.size());
  for (const std::string& text : game.strings) w.text(text);
  w.words(game.globals);
  w.words(game.properties);
  w.count(game.vocabulary.size());
  for (const std::string& word : game.vocabulary) w.text(word);
  w.count(game.classes.size());
  for (const Class& c : game.classes) w.phrases(c.phrases);
  w.count(game.methods.size());
  w.word(game.init);
  w.word(game.select_addressee);
  for (const Method& m : game.methods) w.method(m);
}

}  // namespace gamefile
